/*
 * Keeps the canvas reference height matched to the screen's shape: it is worked out at start and
 * again in any update that finds a screen size other than the one last applied.
 */
#include "platform/core/UIRootScaler.h"

#include "platform/core/Engine.h"

namespace rummy::platform {

// The tests together amount to aspect < 1.6: 4:3 (1.33) passes, 1.65 does not.
bool UIRootScaler::isTabletAspect(float aspect) {
  return aspect < 1.7f && !(aspect > 1.6f) && aspect != 1.6f;
}

float UIRootScaler::heightForAspect(float aspect) const {
  if (aspect == 1.6f) return tenXSixteenSize;
  return isTabletAspect(aspect) ? tabHeight : phoneHeight;
}

bool UIRootScaler::isTablet() const {
  return isTabletAspect(engine().canvas().screenAspect());
}

void UIRootScaler::start() {
  apply();
}

void UIRootScaler::update() {
  if (engine().canvas().screenSize() != mAppliedFor) apply();
}

void UIRootScaler::apply() {
  Canvas& canvas = engine().canvas();
  mAppliedFor = canvas.screenSize();
  canvas.setReferenceResolution({canvas.referenceResolution().x, heightForAspect(canvas.screenAspect())});
}

}  // namespace rummy::platform

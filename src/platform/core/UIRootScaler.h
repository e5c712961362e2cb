#pragma once
// Picks the canvas reference height for the screen when its scene starts: 16:10 screens (aspect exactly
// 1.6) take `tenXSixteenSize`, tablets (aspect below 1.6) `tabHeight`, everything else `phoneHeight`; the
// reference width stays. A desktop window can change its shape, so it picks again after a resize.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace rummy::platform {

class UIRootScaler : public Component {
 public:
  float tabHeight = 1440;
  float phoneHeight = 1080;
  float tenXSixteenSize = 1200;

  bool isTablet() const;
  // Reference height for an aspect (width / height).
  float heightForAspect(float aspect) const;
  static bool isTabletAspect(float aspect);

 protected:
  void start() override;
  void update() override;

 private:
  void apply();
  Vec2 mAppliedFor{};
};

}  // namespace rummy::platform

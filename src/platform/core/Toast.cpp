/*
 * Copies a hint's text into its label and fits the bubble around it; a label measuring 200 x 40
 * gives a 250 x 75 bubble.
 */
#include "platform/core/Toast.h"

#include "platform/core/Object.h"

namespace rummy::platform {

void Toast::setText(std::string value) {
  text = value;
  if (Text* label = mLabel.get()) label->text = std::move(value);
  resize();
}

void Toast::resize() {
  Image* bubble = mSprite.get();
  Text* label = mLabel.get();
  // Runs every frame, so an unset reference simply skips the resize.
  if (!mIsEnableResize || !bubble || !label) return;
  Vec2 s = label->preferredSize();
  bubble->object().setSize({s.x + 50, s.y + 35});
}

}  // namespace rummy::platform

#pragma once
// A short hint in a bubble: `setText` sets the label, and while `mIsEnableResize` is on the bubble's size
// follows the label's measured size plus 50 x 35 units (after every change and every frame).

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Image.h"
#include "platform/core/Ref.h"
#include "platform/core/Text.h"

namespace rummy::platform {

class Toast : public Component {
 public:
  Ref<Image> mSprite;
  Ref<Text> mLabel;
  std::string text;
  bool mIsEnableResize = true;

  void setText(std::string value);
  void resize();

 protected:
  void update() override { resize(); }
};

}  // namespace rummy::platform

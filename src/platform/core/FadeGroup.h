#pragma once
// Multiplies the alpha of everything drawn by its object and subtree (nested groups multiply).

#include <algorithm>

#include "platform/core/Component.h"

namespace rummy::platform {

class FadeGroup : public Component {
 public:
  FadeGroup() : Component(ComponentRole::FadeGroup) {}

  float alpha() const { return mAlpha; }
  // Clamped to 0..1.
  void setAlpha(float alpha) { mAlpha = std::clamp(alpha, 0.0f, 1.0f); }

 private:
  float mAlpha = 1;
};

}  // namespace rummy::platform

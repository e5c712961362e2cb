#pragma once
// Easing curves: map the linear progress t (0..1) of a tween to its eased progress.

namespace rummy::platform {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  OutElastic,
};

float applyEase(Ease ease, float t);

}  // namespace rummy::platform

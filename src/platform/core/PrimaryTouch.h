#pragma once
// Multi-touch off: the first finger down drives the engine's one pointer; other fingers are ignored until
// it lifts (or the system cancels it). Backends feed every finger's events through this filter.

#include <cstdint>

namespace rummy::platform {

class PrimaryTouch {
 public:
  // True when this finger becomes the pointer (no other finger drives it).
  bool down(std::int64_t finger) {
    if (mDown) return false;
    mDown = true;
    mFinger = finger;
    return true;
  }
  // True when this finger drives the pointer.
  bool moves(std::int64_t finger) const { return mDown && finger == mFinger; }
  // True when the pointer's finger lifted: the pointer is released.
  bool up(std::int64_t finger) {
    if (!moves(finger)) return false;
    mDown = false;
    return true;
  }
  bool isDown() const { return mDown; }

 private:
  bool mDown = false;
  std::int64_t mFinger = 0;
};

}  // namespace rummy::platform

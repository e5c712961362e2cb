#pragma once
// Runs the engine's frame loop until a condition holds. Network answers arrive in real time while the
// virtual clock runs as fast as the CPU allows, so the bound is in real time and the loop naps briefly
// between frames instead of spinning.

#include <chrono>
#include <functional>
#include <thread>

#include "platform/core/Engine.h"

namespace rummy::testing {

inline bool runFramesUntil(platform::Engine& engine, const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.step(1.0 / 60.0);
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace rummy::testing

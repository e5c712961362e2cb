#pragma once
// Drives an io_context the way the game's frame loop does: one poll per "frame", bounded in real time.

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <thread>

namespace rummy::platform::testing {

inline bool pollUntil(boost::asio::io_context& io, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    io.restart();
    io.poll();
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace rummy::platform::testing

#pragma once
// What a RoomClient runs on: its WebSocket, its timers and its deferred calls. Natively Boost.Beast and
// Asio timers on the frame loop's io_context (AsioRoomLink.h); in the browser build the page's WebSocket
// and timers (platform/web). Every callback of a link runs on the frame loop's thread, never inside the
// call that asked for it.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/rooms/RoomServerAddress.h"
#include "platform/rooms/RoomTransport.h"

namespace rummy::platform {

class Engine;

class RoomTimer {
 public:
  virtual ~RoomTimer() = default;
  // Calls `due` once after `delay`; starting again replaces the wait.
  virtual void start(std::chrono::milliseconds delay, std::function<void()> due) = 0;
  // A cancelled wait never calls.
  virtual void cancel() = 0;
};

class RoomLink {
 public:
  virtual ~RoomLink() = default;
  virtual std::shared_ptr<RoomTransport> openTransport(const RoomServerAddress& address,
                                                       RoomTransport::Handlers handlers) = 0;
  virtual std::unique_ptr<RoomTimer> makeTimer() = 0;
  virtual void post(std::function<void()> callback) = 0;
  // Runs the link's ready work until `done()` holds or `limit` has passed (the client sending what is
  // queued before the app stops polling). A link whose sends leave at once returns at once.
  virtual void runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) = 0;
};

// The build's link, driven by `engine`'s frame loop.
std::unique_ptr<RoomLink> makeRoomLink(Engine& engine);

}  // namespace rummy::platform

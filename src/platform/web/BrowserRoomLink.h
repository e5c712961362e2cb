#pragma once
// The browser build's room link: the page's WebSocket (binary messages, the same frames as the native
// client) and the page's timers. Everything the browser reports is handed to the engine's network step
// (Engine::post), so the room client's notices arrive there as they do natively.

#include "platform/rooms/RoomLink.h"

namespace rummy::platform {

class BrowserRoomLink : public RoomLink {
 public:
  // `engine` must outlive the link.
  explicit BrowserRoomLink(Engine& engine) : mEngine(engine) {}

  std::shared_ptr<RoomTransport> openTransport(const RoomServerAddress& address,
                                               RoomTransport::Handlers handlers) override;
  std::unique_ptr<RoomTimer> makeTimer() override;
  void post(std::function<void()> callback) override;
  // The browser takes each message at once (WebSocket.send buffers it): nothing to drive.
  void runUntil(const std::function<bool()>&, std::chrono::milliseconds) override {}

 private:
  Engine& mEngine;
};

}  // namespace rummy::platform

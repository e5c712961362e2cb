#pragma once
// The native room link: the Beast WebSocket (BeastRoomTransport.h), Asio timers and posts, all on one
// io_context that the frame loop polls. The io_context must outlive the link.

#include <boost/asio/io_context.hpp>

#include "platform/rooms/RoomLink.h"

namespace rummy::platform {

class AsioRoomLink : public RoomLink {
 public:
  explicit AsioRoomLink(boost::asio::io_context& context) : mContext(context) {}

  std::shared_ptr<RoomTransport> openTransport(const RoomServerAddress& address,
                                               RoomTransport::Handlers handlers) override;
  std::unique_ptr<RoomTimer> makeTimer() override;
  void post(std::function<void()> callback) override;
  void runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) override;

 private:
  boost::asio::io_context& mContext;
};

}  // namespace rummy::platform

#pragma once
// One WebSocket to the room service over plain TCP (ws://) or TLS (wss://, checked against the system's
// certificate store and the host name) with Boost.Beast. Everything runs as asynchronous operations on the
// caller's io_context: no threads, nothing blocks. Messages go out one at a time in the order given; a
// close waits until every queued message has been written.

#include <boost/asio/io_context.hpp>
#include <memory>

#include "platform/rooms/RoomServerAddress.h"
#include "platform/rooms/RoomTransport.h"

namespace rummy::platform {

std::shared_ptr<RoomTransport> openBeastRoomTransport(boost::asio::io_context& context,
                                                      const RoomServerAddress& address,
                                                      RoomTransport::Handlers handlers);

}  // namespace rummy::platform

#pragma once
// The room service speaks the shared room protocol; its codes are used here under the service's namespace.

#include "room-protocol/RoomProtocol.h"

namespace rummy::rooms {

using roomprotocol::ClientOp;
using roomprotocol::ErrorCode;
using roomprotocol::LeaveCause;
using roomprotocol::PROTOCOL_VERSION;
using roomprotocol::RPC_CACHED_BIT;
using roomprotocol::RpcTarget;
using roomprotocol::ServerOp;
namespace close_code = roomprotocol::close_code;
namespace room_flag = roomprotocol::room_flag;

}  // namespace rummy::rooms

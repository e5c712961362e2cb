#pragma once
// The room service speaks the shared room protocol; its codes and frames are used here under the service's
// namespace.

#include "room-protocol/RoomFrames.h"
#include "room-protocol/RoomProtocol.h"

#include <cstdint>
#include <vector>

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

using Properties = roomprotocol::PropertyList;
using roomprotocol::PropertyUpdate;
// One encoded frame, as queued for a user's connection.
using FrameBytes = std::vector<std::uint8_t>;

}  // namespace rummy::rooms

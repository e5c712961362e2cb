#pragma once
// Version, opcodes, error codes, close codes, flags and RPC targets of the room protocol; docs/protocol.md is
// their description.

#include <cstdint>

namespace rummy::roomprotocol {

inline constexpr std::uint16_t PROTOCOL_VERSION = 1;

enum class ClientOp : std::uint8_t {
  HELLO = 0x01,
  PING = 0x02,
  SET_NICKNAME = 0x03,
  SET_KEEPALIVE = 0x04,
  LIST_ROOMS = 0x05,
  CREATE_ROOM = 0x10,
  JOIN_ROOM = 0x11,
  JOIN_OR_CREATE_ROOM = 0x12,
  JOIN_RANDOM_ROOM = 0x13,
  LEAVE_ROOM = 0x14,
  CLAIM_SEAT = 0x15,
  SET_USER_PROPS = 0x20,
  SET_ROOM_STATE = 0x21,
  SET_MASTER = 0x22,
  CLOSE_USER = 0x23,
  RPC = 0x30,
  TABLE = 0x40,
};

enum class ServerOp : std::uint8_t {
  WELCOME = 0x81,
  PONG = 0x82,
  ROOM_LIST = 0x83,
  ERROR = 0x84,
  KEEPALIVE_SET = 0x85,
  JOINED = 0x90,
  LEFT = 0x91,
  USER_JOINED = 0x92,
  USER_LEFT = 0x93,
  MASTER_CHANGED = 0x94,
  USER_PROPS = 0x95,
  ROOM_STATE = 0x96,
  USER_NICKNAME = 0x97,
  REDIRECT = 0x98,
  RPC_EVENT = 0xB0,
  TABLE_UPDATE = 0xC0,
};

enum class ErrorCode : std::uint16_t {
  BAD_REQUEST = 1,
  ALREADY_IN_ROOM = 2,
  NOT_IN_ROOM = 3,
  ROOM_EXISTS = 4,
  ROOM_NOT_FOUND = 5,
  ROOM_CLOSED = 6,
  ROOM_FULL = 7,
  NO_MATCH = 8,
  NOT_MASTER = 9,
  NO_SUCH_USER = 10,
  NAME_INVALID = 11,
  NICKNAME_TOO_LONG = 12,
  PROPERTY_KEY_INVALID = 13,
  PROPERTY_VALUE_TOO_LONG = 14,
  TOO_MANY_PROPERTIES = 15,
  TOO_MANY_ROOMS = 16,
  CACHE_FULL = 17,
  RPC_NAME_INVALID = 18,
  TEXT_INVALID = 19,
  PROPERTY_KEY_REPEATED = 20,
  SERVICE_UNAVAILABLE = 21,
  TOO_MANY_REDIRECTS = 22,
};

namespace close_code {
inline constexpr std::uint16_t NORMAL = 1000;
inline constexpr std::uint16_t GOING_AWAY = 1001;
inline constexpr std::uint16_t UNSUPPORTED_DATA = 1003;
inline constexpr std::uint16_t TOO_BIG = 1009;
inline constexpr std::uint16_t MALFORMED_FRAME = 4000;
inline constexpr std::uint16_t UNKNOWN_OPCODE = 4001;
inline constexpr std::uint16_t UNSUPPORTED_VERSION = 4002;
inline constexpr std::uint16_t HELLO_EXPECTED = 4003;
inline constexpr std::uint16_t HANDSHAKE_TIMEOUT = 4004;
inline constexpr std::uint16_t KEEPALIVE_EXPIRED = 4005;
inline constexpr std::uint16_t RATE_LIMITED = 4006;
inline constexpr std::uint16_t CLOSED_BY_MASTER = 4007;
inline constexpr std::uint16_t TOO_MANY_FROM_ADDRESS = 4008;
inline constexpr std::uint16_t SERVER_FULL = 4009;
inline constexpr std::uint16_t SLOW_CONSUMER = 4010;
}  // namespace close_code

// Why a user left a room, as carried by USER_LEFT.
enum class LeaveCause : std::uint8_t {
  LEFT = 0,
  DISCONNECTED = 1,
  KEEPALIVE_EXPIRED = 2,
  CLOSED_BY_MASTER = 3
};

enum class RpcTarget : std::uint8_t { ALL = 0, OTHERS = 1, MASTER = 2, ALL_VIA_SERVER = 3 };
// Added to an RPC target: the room keeps the call and replays it to later joiners.
inline constexpr std::uint8_t RPC_CACHED_BIT = 0x80;

// Room flag bits, in room options, JOINED and ROOM_LIST; ROOM_STATE and SET_ROOM_STATE use the first two.
namespace room_flag {
inline constexpr std::uint8_t OPEN = 0x01;
inline constexpr std::uint8_t VISIBLE = 0x02;
inline constexpr std::uint8_t CLEANUP_CACHE_ON_LEAVE = 0x04;
}  // namespace room_flag

}  // namespace rummy::roomprotocol

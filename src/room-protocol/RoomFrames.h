/*
 * Value types that sit between the byte codec and the code at each end: a sender fills a struct
 * and encodes it through the `ClientFrame` or `ServerFrame` variant, and a receiver gets that
 * variant back from the decoder and picks the alternative it holds. Member order here does not set
 * the wire order; the `fields` overloads in RoomFrameLayouts.h do, so a new member needs a place
 * there, and a new frame needs a layout and a variant entry. The structs enforce no rules on their
 * values.
 */
#pragma once
// The frames of the room service's wire protocol, version 1 (docs/protocol.md), as plain structs: one per
// opcode with its opcode and protocol name, in two variants, one for each direction. Both ends use them.
// A frame holds what the wire holds, in wire order: property lists keep their order and any repeated key,
// so that encoding a decoded frame gives back its bytes; what a list may hold is checked by its receiver.

#include "room-protocol/RoomProtocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace rummy::roomprotocol {

// Key and value pairs in wire order. Values are opaque bytes; keys and values are compared bytewise.
using PropertyList = std::vector<std::pair<std::string, std::string>>;

// One entry of a property update: a value sets the key, none removes it.
struct PropertyChange {
  std::string key;
  // An empty string is not the same as no value: an entry of "level" with "" sets the key to an
  // empty value, while one with `nullopt` removes it. Test `has_value()`, not the text.
  std::optional<std::string> value;
  bool operator==(const PropertyChange&) const = default;
};
using PropertyUpdate = std::vector<PropertyChange>;

// Shared by the two frames that can create a room, so a field added here changes the bytes of
// both.
struct WireRoomOptions {
  // `WelcomeFrame::maxUsersPerRoom` has 16 bits and this has 8, so a count has to be checked
  // before it is narrowed: 300 would become 44.
  std::uint8_t maxUsers = 0;
  // Assigning a single flag drops the other defaults; to change one bit, set or clear it in this
  // value.
  std::uint8_t flags = room_flag::OPEN | room_flag::VISIBLE | room_flag::CLEANUP_CACHE_ON_LEAVE;
  PropertyList properties;
  // Keys without values. Nothing here ties them to `properties`, so a key may be listed that has
  // no entry there.
  std::vector<std::string> lobbyKeys;
  bool operator==(const WireRoomOptions&) const = default;
};

// Comes as a list in `JoinedFrame` and alone in `UserJoinedFrame`, so a client can take in users
// from both in one way.
struct WireUser {
  std::uint32_t actor = 0;
  std::string nickname;
  PropertyList properties;
  bool operator==(const WireUser&) const = default;
};

// Tells how many users a room has but not who they are; actors and nicknames come with
// `JoinedFrame`.
struct WireRoomListing {
  std::string name;
  std::uint8_t userCount = 0;
  std::uint8_t maxUsers = 0;
  std::uint8_t flags = 0;
  PropertyList lobbyProperties;
  bool operator==(const WireRoomListing&) const = default;
};

// ---- client to server ----------------------------------------------------------------------------------

struct HelloFrame {
  // Static, so it takes no part in `==` and is not among the fields of the layout. The same holds
  // for the opcode and name of the other frames.
  static constexpr auto OPCODE = ClientOp::HELLO;
  static constexpr const char* NAME = "HELLO";
  // A default-built frame announces this build's version; decoding overwrites it with the peer's,
  // which may differ.
  std::uint16_t protocolVersion = PROTOCOL_VERSION;
  std::string appVersion;
  std::string nickname;
  bool operator==(const HelloFrame&) const = default;
};
struct PingFrame {
  static constexpr auto OPCODE = ClientOp::PING;
  static constexpr const char* NAME = "PING";
  // Same width as `PongFrame::token`, so a reply can carry the value back unchanged.
  std::uint32_t token = 0;
  bool operator==(const PingFrame&) const = default;
};
struct SetNicknameFrame {
  static constexpr auto OPCODE = ClientOp::SET_NICKNAME;
  static constexpr const char* NAME = "SET_NICKNAME";
  std::string nickname;
  bool operator==(const SetNicknameFrame&) const = default;
};
struct SetKeepAliveFrame {
  static constexpr auto OPCODE = ClientOp::SET_KEEPALIVE;
  static constexpr const char* NAME = "SET_KEEPALIVE";
  // 16 bits hold at most 65535 seconds, a little over 18 hours; a longer interval has to be
  // limited before it is stored.
  std::uint16_t seconds = 0;
  bool operator==(const SetKeepAliveFrame&) const = default;
};
struct ListRoomsFrame {
  static constexpr auto OPCODE = ClientOp::LIST_ROOMS;
  static constexpr const char* NAME = "LIST_ROOMS";
  std::uint32_t cursor = 0;  // a page's `next`; 0: from the oldest room
  bool operator==(const ListRoomsFrame&) const = default;
};
struct CreateRoomFrame {
  static constexpr auto OPCODE = ClientOp::CREATE_ROOM;
  static constexpr const char* NAME = "CREATE_ROOM";
  std::string name;
  WireRoomOptions options;
  bool operator==(const CreateRoomFrame&) const = default;
};
struct JoinRoomFrame {
  static constexpr auto OPCODE = ClientOp::JOIN_ROOM;
  static constexpr const char* NAME = "JOIN_ROOM";
  std::string name;
  bool operator==(const JoinRoomFrame&) const = default;
};
struct JoinOrCreateRoomFrame {
  static constexpr auto OPCODE = ClientOp::JOIN_OR_CREATE_ROOM;
  static constexpr const char* NAME = "JOIN_OR_CREATE_ROOM";
  std::string name;
  WireRoomOptions options;
  bool operator==(const JoinOrCreateRoomFrame&) const = default;
};
struct JoinRandomRoomFrame {
  static constexpr auto OPCODE = ClientOp::JOIN_RANDOM_ROOM;
  static constexpr const char* NAME = "JOIN_RANDOM_ROOM";
  std::uint8_t maxUsers = 0;
  // Plain pairs, not a `PropertyUpdate`, so a filter has no way to express that a key is absent.
  PropertyList filter;
  bool operator==(const JoinRandomRoomFrame&) const = default;
};
// In place of a join, on the node a REDIRECT named: takes the seat that the ticket holds.
struct ClaimSeatFrame {
  static constexpr auto OPCODE = ClientOp::CLAIM_SEAT;
  static constexpr const char* NAME = "CLAIM_SEAT";
  // Same type as `RedirectFrame::ticket`, so the text can be copied over as it came.
  std::string ticket;
  bool operator==(const ClaimSeatFrame&) const = default;
};
// Has no state, so two of these frames are equal whenever they are compared.
struct LeaveRoomFrame {
  static constexpr auto OPCODE = ClientOp::LEAVE_ROOM;
  static constexpr const char* NAME = "LEAVE_ROOM";
  bool operator==(const LeaveRoomFrame&) const = default;
};
struct SetUserPropsFrame {
  static constexpr auto OPCODE = ClientOp::SET_USER_PROPS;
  static constexpr const char* NAME = "SET_USER_PROPS";
  // Order and repeats survive decoding: a=1 followed by a=2 arrives as two entries. `checkFrame`
  // reports that through `updateKeysUnique`.
  PropertyUpdate update;
  bool operator==(const SetUserPropsFrame&) const = default;
};
struct SetRoomStateFrame {
  static constexpr auto OPCODE = ClientOp::SET_ROOM_STATE;
  static constexpr const char* NAME = "SET_ROOM_STATE";
  // Comes before `flags` in aggregate initialisation too; both are bytes, so swapped arguments
  // compile without complaint.
  std::uint8_t mask = 0;
  std::uint8_t flags = 0;
  bool operator==(const SetRoomStateFrame&) const = default;
};
struct SetMasterFrame {
  static constexpr auto OPCODE = ClientOp::SET_MASTER;
  static constexpr const char* NAME = "SET_MASTER";
  std::uint32_t actor = 0;
  bool operator==(const SetMasterFrame&) const = default;
};
// The body is identical to that of `SetMasterFrame`; only the opcode tells the two requests apart.
struct CloseUserFrame {
  static constexpr auto OPCODE = ClientOp::CLOSE_USER;
  static constexpr const char* NAME = "CLOSE_USER";
  std::uint32_t actor = 0;
  bool operator==(const CloseUserFrame&) const = default;
};
struct RpcFrame {
  static constexpr auto OPCODE = ClientOp::RPC;
  static constexpr const char* NAME = "RPC";
  std::uint8_t target = 0;  // with RPC_CACHED_BIT when cached
  std::string name;
  // Raw bytes that may hold NUL or invalid UTF-8, unlike `name`, which has to be protocol text.
  std::vector<std::uint8_t> arguments;
  bool operator==(const RpcFrame&) const = default;
};

// A move for the sender's seat at a table the server runs (room-protocol/TableCodec.h).
struct TableFrame {
  static constexpr auto OPCODE = ClientOp::TABLE;
  static constexpr const char* NAME = "TABLE";
  // Carried unread by this layer; a frame can decode well while its message is still malformed for
  // the table codec.
  std::vector<std::uint8_t> message;
  bool operator==(const TableFrame&) const = default;
};

using ClientFrame =
    std::variant<HelloFrame, PingFrame, SetNicknameFrame, SetKeepAliveFrame, ListRoomsFrame, CreateRoomFrame,
                 JoinRoomFrame, JoinOrCreateRoomFrame, JoinRandomRoomFrame, ClaimSeatFrame, LeaveRoomFrame,
                 SetUserPropsFrame, SetRoomStateFrame, SetMasterFrame, CloseUserFrame, RpcFrame, TableFrame>;

// ---- server to client ----------------------------------------------------------------------------------

struct WelcomeFrame {
  static constexpr auto OPCODE = ServerOp::WELCOME;
  static constexpr const char* NAME = "WELCOME";
  std::uint16_t protocolVersion = PROTOCOL_VERSION;
  std::uint16_t keepAliveSeconds = 0;
  std::uint16_t maxKeepAliveSeconds = 0;
  // Wider than the other limits because a whole frame can pass 65535 bytes even though each string
  // in it cannot.
  std::uint32_t maxFrameBytes = 0;
  std::uint16_t maxUsersPerRoom = 0;
  bool operator==(const WelcomeFrame&) const = default;
};
struct PongFrame {
  static constexpr auto OPCODE = ServerOp::PONG;
  static constexpr const char* NAME = "PONG";
  std::uint32_t token = 0;
  bool operator==(const PongFrame&) const = default;
};
struct RoomListFrame {
  static constexpr auto OPCODE = ServerOp::ROOM_LIST;
  static constexpr const char* NAME = "ROOM_LIST";
  std::vector<WireRoomListing> rooms;
  std::uint32_t next = 0;  // the cursor of the following page; 0: none follows
  bool operator==(const RoomListFrame&) const = default;
};
struct ErrorFrame {
  static constexpr auto OPCODE = ServerOp::ERROR;
  static constexpr const char* NAME = "ERROR";
  // A plain byte rather than `ClientOp`, so it can also name an opcode the protocol does not
  // define; `opcodeName` prints such a value in hex.
  std::uint8_t requestOpcode = 0;
  std::uint16_t code = 0;
  std::string message;
  bool operator==(const ErrorFrame&) const = default;
};
struct KeepAliveSetFrame {
  static constexpr auto OPCODE = ServerOp::KEEPALIVE_SET;
  static constexpr const char* NAME = "KEEPALIVE_SET";
  std::uint16_t seconds = 0;
  bool operator==(const KeepAliveSetFrame&) const = default;
};
struct JoinedFrame {
  static constexpr auto OPCODE = ServerOp::JOINED;
  static constexpr const char* NAME = "JOINED";
  // A byte, not a bool, so that a decoded frame encodes back to the same bytes: a 2 stays 2, where
  // a bool would turn it into 1.
  std::uint8_t created = 0;
  std::string name;
  // Nothing here guarantees that this actor or `masterActor` appears in `users`, so a lookup has
  // to allow for a miss.
  std::uint32_t selfActor = 0;
  std::uint32_t masterActor = 0;
  std::uint8_t maxUsers = 0;
  std::uint8_t flags = 0;
  PropertyList properties;
  std::vector<std::string> lobbyKeys;
  std::vector<WireUser> users;
  bool operator==(const JoinedFrame&) const = default;
};
struct LeftFrame {
  static constexpr auto OPCODE = ServerOp::LEFT;
  static constexpr const char* NAME = "LEFT";
  bool operator==(const LeftFrame&) const = default;
};
struct UserJoinedFrame {
  static constexpr auto OPCODE = ServerOp::USER_JOINED;
  static constexpr const char* NAME = "USER_JOINED";
  // Nested whole, so its bytes follow the `WireUser` layout and change along with it.
  WireUser user;
  bool operator==(const UserJoinedFrame&) const = default;
};
struct UserLeftFrame {
  static constexpr auto OPCODE = ServerOp::USER_LEFT;
  static constexpr const char* NAME = "USER_LEFT";
  std::uint32_t actor = 0;
  std::uint8_t cause = 0;
  // A full list rather than an update, so it can be read without knowing the user's earlier
  // properties.
  PropertyList lastProperties;
  bool operator==(const UserLeftFrame&) const = default;
};
struct MasterChangedFrame {
  static constexpr auto OPCODE = ServerOp::MASTER_CHANGED;
  static constexpr const char* NAME = "MASTER_CHANGED";
  // The new master comes first, then the old one. Both are 32-bit actors, so the compiler will not
  // notice a swap.
  std::uint32_t newMaster = 0;
  std::uint32_t previousMaster = 0;
  bool operator==(const MasterChangedFrame&) const = default;
};
struct UserPropsFrame {
  static constexpr auto OPCODE = ServerOp::USER_PROPS;
  static constexpr const char* NAME = "USER_PROPS";
  std::uint32_t actor = 0;
  // Names only the keys that change, so it has to be merged into the properties already held, not
  // put in their place.
  PropertyUpdate update;
  bool operator==(const UserPropsFrame&) const = default;
};
struct RoomStateFrame {
  static constexpr auto OPCODE = ServerOp::ROOM_STATE;
  static constexpr const char* NAME = "ROOM_STATE";
  // Unlike `SetRoomStateFrame` there is no mask beside it.
  std::uint8_t flags = 0;
  bool operator==(const RoomStateFrame&) const = default;
};
struct UserNicknameFrame {
  static constexpr auto OPCODE = ServerOp::USER_NICKNAME;
  static constexpr const char* NAME = "USER_NICKNAME";
  std::uint32_t actor = 0;
  std::string nickname;
  bool operator==(const UserNicknameFrame&) const = default;
};
// The admitted room lives on another node: reconnect there and claim the seat with the ticket.
struct RedirectFrame {
  static constexpr auto OPCODE = ServerOp::REDIRECT;
  static constexpr const char* NAME = "REDIRECT";
  std::string url;
  std::string ticket;
  bool operator==(const RedirectFrame&) const = default;
};
struct RpcEventFrame {
  static constexpr auto OPCODE = ServerOp::RPC_EVENT;
  static constexpr const char* NAME = "RPC_EVENT";
  // The one field that `RpcFrame` lacks; the others match it in type and order.
  std::uint32_t sender = 0;
  std::uint8_t target = 0;
  std::string name;
  std::vector<std::uint8_t> arguments;
  bool operator==(const RpcEventFrame&) const = default;
};

// What the receiver's seat may see of its table's round (room-protocol/TableCodec.h).
struct TableUpdateFrame {
  static constexpr auto OPCODE = ServerOp::TABLE_UPDATE;
  static constexpr const char* NAME = "TABLE_UPDATE";
  // Of the same type as `TableFrame::message`, but the opposite direction; the opcode decides how
  // to read it.
  std::vector<std::uint8_t> message;
  bool operator==(const TableUpdateFrame&) const = default;
};

using ServerFrame =
    std::variant<WelcomeFrame, PongFrame, RoomListFrame, ErrorFrame, KeepAliveSetFrame, JoinedFrame,
                 LeftFrame, UserJoinedFrame, UserLeftFrame, MasterChangedFrame, UserPropsFrame,
                 RoomStateFrame, UserNicknameFrame, RedirectFrame, RpcEventFrame, TableUpdateFrame>;

}  // namespace rummy::roomprotocol

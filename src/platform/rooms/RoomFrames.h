/*
 * Plain value types that mirror frames field by field, holding no encoding, no validation and no
 * behaviour beyond comparison. A request is one alternative of ClientFrame and an answer or event
 * one of ServerFrame, so code handling either variant can dispatch on the type held. Shared pieces
 * such as WireUser, WireRoomOptions and PropertyUpdate are nested in several frames, so a change
 * to one reaches all of them. Fields have fixed widths and defaults, and flags, causes and error
 * codes stay raw integers that can hold values with no named meaning.
 */
#pragma once
// The frames of the room service's wire protocol, version 1 (docs/protocol.md), as plain structs: one per
// opcode, in two variants, one for each direction.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rummy::platform {

inline constexpr std::uint16_t ROOM_PROTOCOL_VERSION = 1;

// The high bit gives the direction: client opcodes lie in 0x01 to 0x30, server opcodes in 0x81 to
// 0xB0. The low bits don't pair a request with its answer in general: Ping 0x02 and Pong 0x82
// match, but SetNickname 0x03 and RoomList 0x83 do not. A variant's index() is not an opcode
// either, since HelloFrame has index 0 and opcode 0x01.
enum class RoomOpcode : std::uint8_t {
  Hello = 0x01,
  Ping = 0x02,
  SetNickname = 0x03,
  SetKeepAlive = 0x04,
  ListRooms = 0x05,
  CreateRoom = 0x10,
  JoinRoom = 0x11,
  JoinOrCreateRoom = 0x12,
  JoinRandomRoom = 0x13,
  LeaveRoom = 0x14,
  SetUserProps = 0x20,
  SetRoomState = 0x21,
  SetMaster = 0x22,
  CloseUser = 0x23,
  Rpc = 0x30,

  Welcome = 0x81,
  Pong = 0x82,
  RoomList = 0x83,
  Error = 0x84,
  KeepAliveSet = 0x85,
  Joined = 0x90,
  Left = 0x91,
  UserJoined = 0x92,
  UserLeft = 0x93,
  MasterChanged = 0x94,
  UserProps = 0x95,
  RoomState = 0x96,
  UserNickname = 0x97,
  RpcEvent = 0xB0,
};

// Room flag bits, in room options, JOINED and ROOM_LIST; ROOM_STATE and SET_ROOM_STATE use the first two.
inline constexpr std::uint8_t ROOM_FLAG_OPEN = 0x01;
// Each flag is a single bit, to be combined with | and tested with &, never compared whole: 0x05
// is an open room that keeps ROOM_FLAG_CLEANUP_CACHE but is not visible.
inline constexpr std::uint8_t ROOM_FLAG_VISIBLE = 0x02;
inline constexpr std::uint8_t ROOM_FLAG_CLEANUP_CACHE = 0x04;

// Added to an RPC target: the room keeps the call and replays it to later joiners.
inline constexpr std::uint8_t RPC_CACHE_BIT = 0x80;

// Property values are opaque bytes; keys and values are compared bytewise.
using Properties = std::map<std::string, std::string>;

// One entry of a property update: a value sets the key, none removes it.
struct PropertyChange {
  // An update is a list, not a map, so it keeps its order and can hold the same key twice; whoever
  // builds one has to keep keys distinct.
  std::string key;
  // An empty string is still a value: it sets the key to empty, while nullopt removes it. Test the
  // optional itself, not the length of the text.
  std::optional<std::string> value;
  bool operator==(const PropertyChange&) const = default;
};
using PropertyUpdate = std::vector<PropertyChange>;

struct WireRoomOptions {
  std::uint8_t maxUsers = 0;
  // The default is 0x07, all three bits, matching the defaults of RoomOptions in RoomTypes.h.
  std::uint8_t flags = ROOM_FLAG_OPEN | ROOM_FLAG_VISIBLE | ROOM_FLAG_CLEANUP_CACHE;
  Properties properties;
  // Names keys only; their values stay in `properties`. WireRoomListing, by contrast, carries keys
  // with values, because a lobby reader has no room properties to look them up in.
  std::vector<std::string> lobbyKeys;
  bool operator==(const WireRoomOptions&) const = default;
};

struct WireUser {
  // Actor numbers start at 1, so the default 0 stands for no user and marks a field that was not
  // filled in.
  std::uint32_t actor = 0;
  std::string nickname;
  Properties properties;
  bool operator==(const WireUser&) const = default;
};

struct WireRoomListing {
  std::string name;
  std::uint8_t userCount = 0;
  std::uint8_t maxUsers = 0;
  std::uint8_t flags = 0;
  Properties lobbyProperties;
  bool operator==(const WireRoomListing&) const = default;
};

// ---- client to server ----------------------------------------------------------------------------------

struct HelloFrame {
  std::uint16_t protocolVersion = ROOM_PROTOCOL_VERSION;
  std::string appVersion;
  std::string nickname;
  bool operator==(const HelloFrame&) const = default;
};
struct PingFrame {
  // As wide as the token in PongFrame, so a pong can carry any ping's token without loss.
  std::uint32_t token = 0;
  bool operator==(const PingFrame&) const = default;
};
struct SetNicknameFrame {
  std::string nickname;
  bool operator==(const SetNicknameFrame&) const = default;
};
struct SetKeepAliveFrame {
  // Sixteen bits hold at most 65535 seconds; a wider integer has to be range-checked before it is
  // narrowed, as 65536 would wrap to 0.
  std::uint16_t seconds = 0;
  bool operator==(const SetKeepAliveFrame&) const = default;
};
struct ListRoomsFrame {
  // Even a frame without fields needs its operator==: std::variant compares only when every
  // alternative does, so removing this one would break comparing two ClientFrame values.
  bool operator==(const ListRoomsFrame&) const = default;
};
struct CreateRoomFrame {
  std::string name;
  WireRoomOptions options;
  bool operator==(const CreateRoomFrame&) const = default;
};
struct JoinRoomFrame {
  std::string name;
  bool operator==(const JoinRoomFrame&) const = default;
};
struct JoinOrCreateRoomFrame {
  std::string name;
  WireRoomOptions options;
  bool operator==(const JoinOrCreateRoomFrame&) const = default;
};
struct JoinRandomRoomFrame {
  std::uint8_t maxUsers = 0;
  // Compared with the properties a room shows in the lobby, so a key missing from that room's
  // lobbyKeys gives nothing to match.
  Properties filter;
  bool operator==(const JoinRandomRoomFrame&) const = default;
};
struct LeaveRoomFrame {
  bool operator==(const LeaveRoomFrame&) const = default;
};
struct SetUserPropsFrame {
  PropertyUpdate update;
  bool operator==(const SetUserPropsFrame&) const = default;
};
struct SetRoomStateFrame {
  // With `flags` alone, a cleared bit could not be told from a bit the sender does not mention;
  // the separate mask byte leaves room for that difference.
  std::uint8_t mask = 0;
  std::uint8_t flags = 0;
  bool operator==(const SetRoomStateFrame&) const = default;
};
struct SetMasterFrame {
  std::uint32_t actor = 0;
  bool operator==(const SetMasterFrame&) const = default;
};
struct CloseUserFrame {
  std::uint32_t actor = 0;
  bool operator==(const CloseUserFrame&) const = default;
};
struct RpcFrame {
  // Mask the bit off before comparing with an RpcTarget: a target of 1 sent as cached is 0x81, and
  // 0x81 & 0x7F gives 1 again.
  std::uint8_t target = 0;  // with RPC_CACHE_BIT when cached
  std::string name;
  std::vector<std::uint8_t> arguments;
  bool operator==(const RpcFrame&) const = default;
};

using ClientFrame =
    std::variant<HelloFrame, PingFrame, SetNicknameFrame, SetKeepAliveFrame, ListRoomsFrame, CreateRoomFrame,
                 JoinRoomFrame, JoinOrCreateRoomFrame, JoinRandomRoomFrame, LeaveRoomFrame, SetUserPropsFrame,
                 SetRoomStateFrame, SetMasterFrame, CloseUserFrame, RpcFrame>;

// ---- server to client ----------------------------------------------------------------------------------

struct WelcomeFrame {
  std::uint16_t protocolVersion = ROOM_PROTOCOL_VERSION;
  std::uint16_t keepAliveSeconds = 0;
  std::uint16_t maxKeepAliveSeconds = 0;
  std::uint32_t maxFrameBytes = 0;
  std::uint16_t maxUsersPerRoom = 0;
  bool operator==(const WelcomeFrame&) const = default;
};
struct PongFrame {
  std::uint32_t token = 0;
  bool operator==(const PongFrame&) const = default;
};
struct RoomListFrame {
  std::vector<WireRoomListing> rooms;
  bool operator==(const RoomListFrame&) const = default;
};
struct ErrorFrame {
  // A plain byte rather than RoomOpcode, so a value outside the enum can be held and must be
  // expected when it is switched on.
  std::uint8_t requestOpcode = 0;
  std::uint16_t code = 0;
  std::string message;
  bool operator==(const ErrorFrame&) const = default;
};
struct KeepAliveSetFrame {
  std::uint16_t seconds = 0;
  bool operator==(const KeepAliveSetFrame&) const = default;
};
struct JoinedFrame {
  std::uint8_t created = 0;
  std::string name;
  // This and `masterActor` are actor numbers, not positions in `users`; find the entry by its
  // `actor` field.
  std::uint32_t selfActor = 0;
  std::uint32_t masterActor = 0;
  std::uint8_t maxUsers = 0;
  std::uint8_t flags = 0;
  Properties properties;
  std::vector<std::string> lobbyKeys;
  std::vector<WireUser> users;
  bool operator==(const JoinedFrame&) const = default;
};
struct LeftFrame {
  bool operator==(const LeftFrame&) const = default;
};
struct UserJoinedFrame {
  WireUser user;
  bool operator==(const UserJoinedFrame&) const = default;
};
struct UserLeftFrame {
  std::uint32_t actor = 0;
  std::uint8_t cause = 0;
  // A whole map rather than a PropertyUpdate: it is read as it stands, with no removals to apply.
  Properties lastProperties;
  bool operator==(const UserLeftFrame&) const = default;
};
struct MasterChangedFrame {
  std::uint32_t newMaster = 0;
  std::uint32_t previousMaster = 0;
  bool operator==(const MasterChangedFrame&) const = default;
};
struct UserPropsFrame {
  std::uint32_t actor = 0;
  PropertyUpdate update;
  bool operator==(const UserPropsFrame&) const = default;
};
struct RoomStateFrame {
  std::uint8_t flags = 0;
  bool operator==(const RoomStateFrame&) const = default;
};
struct UserNicknameFrame {
  std::uint32_t actor = 0;
  std::string nickname;
  bool operator==(const UserNicknameFrame&) const = default;
};
struct RpcEventFrame {
  // RpcFrame has no such field: the server stamps the sender, so a client does not state its own
  // number.
  std::uint32_t sender = 0;
  std::uint8_t target = 0;
  std::string name;
  std::vector<std::uint8_t> arguments;
  bool operator==(const RpcEventFrame&) const = default;
};

using ServerFrame = std::variant<WelcomeFrame, PongFrame, RoomListFrame, ErrorFrame, KeepAliveSetFrame,
                                 JoinedFrame, LeftFrame, UserJoinedFrame, UserLeftFrame, MasterChangedFrame,
                                 UserPropsFrame, RoomStateFrame, UserNicknameFrame, RpcEventFrame>;

}  // namespace rummy::platform

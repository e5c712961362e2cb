#pragma once
// What the game sees of the room service: users, rooms, options, errors and the causes of an ending.

#include "room-protocol/RoomFrames.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rummy::platform {

// A user's or a room's properties as the game holds them: one value per key.
using Properties = std::map<std::string, std::string>;
using roomprotocol::PropertyChange;
using roomprotocol::PropertyUpdate;

// A user of the current room. A plain value: the game may also make its own for a computer seat.
struct RoomUser {
  int actorNumber = 0;  // 1, 2, 3 ... in join order within the room, never reused there
  std::string nickname;
  bool isLocal = false;
  Properties customProperties;

  std::optional<std::string> property(const std::string& key) const;
};

struct RoomOptions {
  int maxUsers = 0;  // 0: the server's users-per-room limit
  bool isOpen = true;
  bool isVisible = true;
  bool cleanupCacheOnLeave = true;  // drop a leaving user's cached calls
  Properties customProperties;      // the room's properties
  std::vector<std::string>
      lobbyProperties;  // keys of `customProperties` shown in the lobby and matched by random joins
};

// The room the client is in.
struct RoomInfo {
  std::string name;
  int maxUsers = 0;
  bool isOpen = true;
  bool isVisible = true;
  bool cleanupCacheOnLeave = true;
  Properties customProperties;
  std::vector<std::string> lobbyProperties;
  int masterActor = 0;
  int localActor = 0;
  std::map<int, RoomUser> users;  // by actor number
};

// One room of the lobby's list.
struct RoomListing {
  std::string name;
  int userCount = 0;
  int maxUsers = 0;
  bool isOpen = true;
  bool isVisible = true;
  Properties lobbyProperties;
};

// What the server allows, from its greeting.
struct RoomServerLimits {
  int keepAliveSeconds = 0;
  int maxKeepAliveSeconds = 0;
  std::uint32_t maxFrameBytes = 0;
  int maxUsersPerRoom = 0;
};

enum class RoomErrorCode : int {
  // Answers of the server (the protocol's error codes).
  BadRequest = static_cast<int>(roomprotocol::ErrorCode::BAD_REQUEST),
  AlreadyInRoom = static_cast<int>(roomprotocol::ErrorCode::ALREADY_IN_ROOM),
  NotInRoom = static_cast<int>(roomprotocol::ErrorCode::NOT_IN_ROOM),
  RoomExists = static_cast<int>(roomprotocol::ErrorCode::ROOM_EXISTS),
  RoomNotFound = static_cast<int>(roomprotocol::ErrorCode::ROOM_NOT_FOUND),
  RoomClosed = static_cast<int>(roomprotocol::ErrorCode::ROOM_CLOSED),
  RoomFull = static_cast<int>(roomprotocol::ErrorCode::ROOM_FULL),
  NoMatch = static_cast<int>(roomprotocol::ErrorCode::NO_MATCH),
  NotMaster = static_cast<int>(roomprotocol::ErrorCode::NOT_MASTER),
  NoSuchUser = static_cast<int>(roomprotocol::ErrorCode::NO_SUCH_USER),
  NameInvalid = static_cast<int>(roomprotocol::ErrorCode::NAME_INVALID),
  NicknameTooLong = static_cast<int>(roomprotocol::ErrorCode::NICKNAME_TOO_LONG),
  PropertyKeyInvalid = static_cast<int>(roomprotocol::ErrorCode::PROPERTY_KEY_INVALID),
  PropertyValueTooLong = static_cast<int>(roomprotocol::ErrorCode::PROPERTY_VALUE_TOO_LONG),
  TooManyProperties = static_cast<int>(roomprotocol::ErrorCode::TOO_MANY_PROPERTIES),
  TooManyRooms = static_cast<int>(roomprotocol::ErrorCode::TOO_MANY_ROOMS),
  CacheFull = static_cast<int>(roomprotocol::ErrorCode::CACHE_FULL),
  RpcNameInvalid = static_cast<int>(roomprotocol::ErrorCode::RPC_NAME_INVALID),
  TextInvalid = static_cast<int>(roomprotocol::ErrorCode::TEXT_INVALID),
  PropertyKeyRepeated = static_cast<int>(roomprotocol::ErrorCode::PROPERTY_KEY_REPEATED),
  ServiceUnavailable = static_cast<int>(roomprotocol::ErrorCode::SERVICE_UNAVAILABLE),
  TooManyRedirects = static_cast<int>(roomprotocol::ErrorCode::TOO_MANY_REDIRECTS),
  // Failures of the connection itself, found by the client.
  InvalidAddress = 100,      // the server address does not parse
  ResolveFailed = 101,       // the host name does not resolve
  ConnectFailed = 102,       // no TCP connection
  TlsFailed = 103,           // the TLS handshake or the certificate check failed
  UpgradeFailed = 104,       // the HTTP upgrade to WebSocket was refused
  Timeout = 105,             // no greeting from the server in time
  ServerRejected = 106,      // the server closed the connection before its greeting (see closeCode)
  ProtocolError = 107,       // the server sent something the protocol does not allow
  UnknownServerError = 199,  // an error code this client does not know
};

struct RoomError {
  RoomErrorCode code = RoomErrorCode::UnknownServerError;
  std::string message;
  std::uint16_t closeCode = 0;  // for ServerRejected: the server's close code
};

// Which request an `onOperationFailed` answers.
enum class RoomOperation {
  SetNickname,
  SetKeepAlive,
  ListRooms,
  LeaveRoom,
  SetUserProperties,
  SetRoomState,
  SetMaster,
  CloseUser,
  Rpc,
  Other,
};

enum class DisconnectCause {
  ClientRequest,     // disconnect() was called
  ConnectFailed,     // the connection never reached the server's greeting (onConnectFailed came first)
  ServerShutdown,    // close 1001
  KeepAliveExpired,  // close 4005: the server heard nothing for the keep-alive time
  ClosedByMaster,    // close 4007
  ServerClosed,      // any other close code from the server (see closeCode and reason)
  ConnectionLost,    // the network failed or the server vanished without a close
  ServerSilent,      // the server answered none of the last pings (setMaxUnansweredPings)
  ProtocolError,     // the server sent a malformed or unexpected frame; the client closed with 4000
};

struct DisconnectInfo {
  DisconnectCause cause = DisconnectCause::ClientRequest;
  std::uint16_t closeCode = 0;  // the WebSocket close code, 0 when none was exchanged
  std::string reason;
};

// Why another user left the room (USER_LEFT).
enum class LeaveCause : int {
  Left = static_cast<int>(roomprotocol::LeaveCause::LEFT),
  Disconnected = static_cast<int>(roomprotocol::LeaveCause::DISCONNECTED),
  KeepAliveExpired = static_cast<int>(roomprotocol::LeaveCause::KEEPALIVE_EXPIRED),
  ClosedByMaster = static_cast<int>(roomprotocol::LeaveCause::CLOSED_BY_MASTER),
};

enum class RpcTarget : std::uint8_t {
  // every other user; the sender runs it at once, locally
  All = static_cast<std::uint8_t>(roomprotocol::RpcTarget::ALL),
  // every other user
  Others = static_cast<std::uint8_t>(roomprotocol::RpcTarget::OTHERS),
  // the master; a master's own call runs at once, locally, and is not sent
  MasterClient = static_cast<std::uint8_t>(roomprotocol::RpcTarget::MASTER),
  // every user, the sender too, in the room's order
  AllViaServer = static_cast<std::uint8_t>(roomprotocol::RpcTarget::ALL_VIA_SERVER),
};

struct RpcCall {
  int senderActor = 0;  // stamped by the server; the local actor for a call run locally
  RpcTarget target = RpcTarget::All;
  std::string name;
  std::vector<std::uint8_t> arguments;  // read them with RpcArgumentReader
};

enum class RoomClientState {
  Disconnected,
  Connecting,  // resolving, connecting, upgrading, waiting for the greeting
  InLobby,     // greeted, not in a room
  Joining,     // a create or join request is on its way
  InRoom,
  Leaving,        // LEAVE_ROOM sent, LEFT not yet received
  Disconnecting,  // closing the WebSocket
};

const char* toString(RoomErrorCode code);
const char* toString(DisconnectCause cause);

}  // namespace rummy::platform

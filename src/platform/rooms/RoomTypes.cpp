/*
 * Looks up a user's custom property and turns the room client's two enums, error codes and
 * disconnect causes, into fixed English text. Nothing here changes state or depends on call order:
 * the lookup reads only its own user, and each conversion depends only on its argument. The
 * conversions return string literals, so callers may keep the pointers for the whole run and must
 * not free them.
 */
#include "platform/rooms/RoomTypes.h"

namespace rummy::platform {

// Gives back a copy, so the result stays valid when the user's properties change later. A missing
// key yields nullopt, while a key stored with an empty value yields an empty string, so test the
// optional and not the text.
std::optional<std::string> RoomUser::property(const std::string& key) const {
  auto found = customProperties.find(key);
  if (found == customProperties.end()) return std::nullopt;
  return found->second;
}

// The switch has no default, which lets a compiler with switch warnings point out an enumerator
// added without a text.
const char* toString(RoomErrorCode code) {
  switch (code) {
    case RoomErrorCode::BadRequest:
      return "BAD_REQUEST";
    case RoomErrorCode::AlreadyInRoom:
      return "ALREADY_IN_ROOM";
    case RoomErrorCode::NotInRoom:
      return "NOT_IN_ROOM";
    case RoomErrorCode::RoomExists:
      return "ROOM_EXISTS";
    case RoomErrorCode::RoomNotFound:
      return "ROOM_NOT_FOUND";
    case RoomErrorCode::RoomClosed:
      return "ROOM_CLOSED";
    case RoomErrorCode::RoomFull:
      return "ROOM_FULL";
    case RoomErrorCode::NoMatch:
      return "NO_MATCH";
    case RoomErrorCode::NotMaster:
      return "NOT_MASTER";
    case RoomErrorCode::NoSuchUser:
      return "NO_SUCH_USER";
    case RoomErrorCode::NameInvalid:
      return "NAME_INVALID";
    case RoomErrorCode::NicknameTooLong:
      return "NICKNAME_TOO_LONG";
    case RoomErrorCode::PropertyKeyInvalid:
      return "PROPERTY_KEY_INVALID";
    case RoomErrorCode::PropertyValueTooLong:
      return "PROPERTY_VALUE_TOO_LONG";
    case RoomErrorCode::TooManyProperties:
      return "TOO_MANY_PROPERTIES";
    case RoomErrorCode::TooManyRooms:
      return "TOO_MANY_ROOMS";
    case RoomErrorCode::CacheFull:
      return "CACHE_FULL";
    case RoomErrorCode::RpcNameInvalid:
      return "RPC_NAME_INVALID";
    case RoomErrorCode::TextInvalid:
      return "TEXT_INVALID";
    case RoomErrorCode::PropertyKeyRepeated:
      return "PROPERTY_KEY_REPEATED";
    case RoomErrorCode::ServiceUnavailable:
      return "SERVICE_UNAVAILABLE";
    case RoomErrorCode::TooManyRedirects:
      return "TOO_MANY_REDIRECTS";
    // From here on the texts are plain phrases instead of upper-case identifiers: RoomFull gives
    // "ROOM_FULL", but Timeout gives "time-out".
    case RoomErrorCode::InvalidAddress:
      return "invalid address";
    case RoomErrorCode::ResolveFailed:
      return "resolve failed";
    case RoomErrorCode::ConnectFailed:
      return "connect failed";
    case RoomErrorCode::TlsFailed:
      return "TLS failed";
    case RoomErrorCode::UpgradeFailed:
      return "WebSocket upgrade failed";
    case RoomErrorCode::Timeout:
      return "time-out";
    case RoomErrorCode::ServerRejected:
      return "rejected by the server";
    case RoomErrorCode::ProtocolError:
      return "protocol error";
    case RoomErrorCode::UnknownServerError:
      return "unknown server error";
  }
  // Reached only by a value outside the cases above, such as an integer cast to the enum; without
  // it the function would run off its end, which is undefined behaviour.
  return "unknown error";
}

// Some texts match those of the error codes: "connect failed" and "protocol error" come from both
// overloads, so the text alone does not tell which enum it came from.
const char* toString(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::ClientRequest:
      return "disconnect requested";
    case DisconnectCause::ConnectFailed:
      return "connect failed";
    case DisconnectCause::ServerShutdown:
      return "server shutting down";
    case DisconnectCause::KeepAliveExpired:
      return "keep-alive expired";
    case DisconnectCause::ClosedByMaster:
      return "closed by the room's master";
    case DisconnectCause::ServerClosed:
      return "closed by the server";
    case DisconnectCause::ConnectionLost:
      return "connection lost";
    case DisconnectCause::ServerSilent:
      return "server silent";
    case DisconnectCause::ProtocolError:
      return "protocol error";
  }
  return "unknown cause";
}

}  // namespace rummy::platform

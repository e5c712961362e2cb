/*
 * Settles the room service address from the first source that is filled in, returning either a url
 * or an error.
 */
#include "online/RoomsUrl.h"

#include "platform/net/Url.h"
#include "platform/rooms/RoomServerAddress.h"

namespace rummy::online {

namespace {

RoomsUrlSetting checked(std::string_view value, std::string_view source) {
  if (!platform::RoomServerAddress::parse(value))
    return {{}, std::string(source) + " is not a ws:// or wss:// address"};
  return {std::string(value), {}};
}

}  // namespace

RoomsUrlSetting resolveRoomsUrl(std::optional<std::string_view> flagValue, const char* environmentValue,
                                std::string_view serverUrl) {
  // An empty flag counts as not given, but a malformed one ends the search with an error instead
  // of falling through to the environment.
  if (flagValue && !flagValue->empty()) return checked(*flagValue, "--rooms-url");
  if (environmentValue && *environmentValue) return checked(environmentValue, ROOMS_URL_ENVIRONMENT);
  auto server = platform::parseUrl(serverUrl);
  if (!server) return {{}, "the game server's address gives no room service address"};
  return {std::string(server->secure ? "wss://" : "ws://") + server->hostHeader() + "/rooms", {}};
}

}  // namespace rummy::online

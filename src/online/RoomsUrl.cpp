/*
 * Describes the room service address as one constant set of flag name, variable name, value test,
 * derivation and error text, and leaves the choice between the sources to chooseAddress.
 */
#include "online/RoomsUrl.h"

#include "platform/rooms/RoomServerAddress.h"

namespace rummy::online {

AddressSetting resolveRoomsUrl(std::optional<std::string_view> flagValue, const char* environmentValue,
                               std::string_view serverUrl) {
  static constexpr AddressChoice ROOMS_URL{
      "--rooms-url",
      ROOMS_URL_ENVIRONMENT,
      "a ws:// or wss:// address",
      [](std::string_view value) { return platform::RoomServerAddress::parse(value).has_value(); },
      [](const platform::Url& server) {
        // Only the scheme's security and the host carry over; a path in the server address is
        // dropped.
        return std::string(server.secure ? "wss://" : "ws://") + server.hostHeader() + "/rooms";
      },
      "the game server's address gives no room service address"};
  return chooseAddress(ROOMS_URL, flagValue, environmentValue, serverUrl);
}

}  // namespace rummy::online

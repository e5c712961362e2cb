#pragma once
// Where the room service is: the `--rooms-url` flag, else RUMMY_ROOMS_URL, else the game server's host and
// port with the path "/rooms" (ws for http, wss for https). A value must be a ws or wss address.

#include <optional>
#include <string_view>

#include "online/AddressSetting.h"

namespace rummy::online {

inline constexpr const char* ROOMS_URL_ENVIRONMENT = "RUMMY_ROOMS_URL";

// `environmentValue` is RUMMY_ROOMS_URL's value or null; `serverUrl` the game server's API address.
AddressSetting resolveRoomsUrl(std::optional<std::string_view> flagValue, const char* environmentValue,
                               std::string_view serverUrl);

}  // namespace rummy::online

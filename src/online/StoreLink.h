#pragma once
// The page a private table's invitation links to ("You can download the app from here:"): the
// `--store-link` flag, else RUMMY_STORE_LINK, else the game server's own page of the game in the browser
// (its origin with "/play/"), which a friend without the app can play on. A value must be an http or
// https address.

#include <optional>
#include <string_view>

#include "online/AddressSetting.h"

namespace rummy::online {

inline constexpr const char* STORE_LINK_ENVIRONMENT = "RUMMY_STORE_LINK";

// `environmentValue` is RUMMY_STORE_LINK's value or null; `serverUrl` the game server's API address.
AddressSetting resolveStoreLink(std::optional<std::string_view> flagValue, const char* environmentValue,
                                std::string_view serverUrl);

}  // namespace rummy::online

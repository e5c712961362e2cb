/*
 * Hands chooseAddress the rules for the invitation link: where a value may come from, how it is
 * tested and how the game server's address yields one when none is given.
 */
#include "online/StoreLink.h"

namespace rummy::online {

AddressSetting resolveStoreLink(std::optional<std::string_view> flagValue, const char* environmentValue,
                                std::string_view serverUrl) {
  static constexpr AddressChoice STORE_LINK{
      "--store-link",
      STORE_LINK_ENVIRONMENT,
      "an http:// or https:// address",
      [](std::string_view value) { return platform::parseUrl(value).has_value(); },
      [](const platform::Url& server) {
        // Built from scheme and host alone, so the server's API path never reaches the link.
        return std::string(server.secure ? "https://" : "http://") + server.hostHeader() + "/play/";
      },
      "the game server's address gives no page to link to"};
  return chooseAddress(STORE_LINK, flagValue, environmentValue, serverUrl);
}

}  // namespace rummy::online

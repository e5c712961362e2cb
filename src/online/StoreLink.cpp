/*
 * Settles the invitation's link from the first source that is filled in, giving a url or the
 * reason for refusal.
 */
#include "online/StoreLink.h"

#include "platform/net/Url.h"

namespace rummy::online {

namespace {

StoreLinkSetting checked(std::string_view value, std::string_view source) {
  if (!platform::parseUrl(value)) return {{}, std::string(source) + " is not an http:// or https:// address"};
  return {std::string(value), {}};
}

}  // namespace

StoreLinkSetting resolveStoreLink(std::optional<std::string_view> flagValue, const char* environmentValue,
                                  std::string_view serverUrl) {
  if (flagValue && !flagValue->empty()) return checked(*flagValue, "--store-link");
  // The null test must come before the dereference; an unset and an empty variable both fall
  // through to the server's address.
  if (environmentValue && *environmentValue) return checked(environmentValue, STORE_LINK_ENVIRONMENT);
  auto server = platform::parseUrl(serverUrl);
  if (!server) return {{}, "the game server's address gives no page to link to"};
  // The server's scheme security is kept, and its API path is dropped.
  return {std::string(server->secure ? "https://" : "http://") + server->hostHeader() + "/play/", {}};
}

}  // namespace rummy::online

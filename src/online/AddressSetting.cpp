/*
 * Picks one address by precedence, flag, then environment variable, then the game server's own,
 * and returns either that address or the reason there is none.
 */
#include "online/AddressSetting.h"

namespace rummy::online {

namespace {

AddressSetting checked(const AddressChoice& choice, std::string_view value, std::string_view source) {
  if (!choice.accepts(value)) return {{}, std::string(source) + " is not " + std::string(choice.expected)};
  return {std::string(value), {}};
}

}  // namespace

AddressSetting chooseAddress(const AddressChoice& choice, std::optional<std::string_view> flagValue,
                             const char* environmentValue, std::string_view serverUrl) {
  // An empty flag counts as not given. A refused flag ends the choice here, so the environment
  // variable is not tried.
  if (flagValue && !flagValue->empty()) return checked(choice, *flagValue, choice.flagName);
  if (environmentValue && *environmentValue) return checked(choice, environmentValue, choice.environmentName);
  auto server = platform::parseUrl(serverUrl);
  if (!server) return {{}, std::string(choice.noServerAddress)};
  return {choice.fromServer(*server), {}};
}

}  // namespace rummy::online

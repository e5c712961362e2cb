#pragma once
// An address the client is told to use: a flag, else an environment variable, else one made from the game
// server's own address. A value given that is not of the expected kind is refused, not quietly replaced.

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Url.h"

namespace rummy::online {

struct AddressSetting {
  std::string url;
  std::string error;  // why the chosen value is refused
  bool ok() const { return error.empty(); }
};

struct AddressChoice {
  std::string_view flagName;         // "--rooms-url"
  std::string_view environmentName;  // "RUMMY_ROOMS_URL"
  std::string_view expected;         // "a ws:// or wss:// address"
  bool (*accepts)(std::string_view value);
  std::string (*fromServer)(const platform::Url& server);
  std::string_view noServerAddress;  // why nothing can be made when the server's address does not parse
};

// `environmentValue` is the variable's value or null; `serverUrl` the game server's API address.
AddressSetting chooseAddress(const AddressChoice& choice, std::optional<std::string_view> flagValue,
                             const char* environmentValue, std::string_view serverUrl);

}  // namespace rummy::online

#pragma once
// Where the game server is: the setting behind `Constants::SERVER_URL`. The first of these that is given
// and not empty wins: the command-line flag, the RUMMY_SERVER_URL environment variable, the local
// rummy-server's default address.
//
//   auto server = resolveServerUrl(flagValue);        // flagValue: std::nullopt when the flag is absent
//   if (!server.ok()) { std::fprintf(stderr, "error: %s\n", server.error.c_str()); return 2; }
//   Constants::SERVER_URL = server.url;
//
// A value is an http or https address. A bare server address ("https://cards.example.com" or with a
// trailing "/") gets the API's path appended; an address with a path is taken as the full API address.
// The commands append their own query, so a value carrying "?" or "#" is refused.

#include <optional>
#include <string>
#include <string_view>

namespace rummy {

inline constexpr std::string_view SERVER_API_PATH = "/api/rummy_server.php";
inline constexpr std::string_view DEFAULT_SERVER_URL = "http://127.0.0.1:8080/api/rummy_server.php";
inline constexpr const char* SERVER_URL_ENVIRONMENT = "RUMMY_SERVER_URL";
inline constexpr std::string_view SERVER_URL_FLAG = "--server-url";

struct ServerUrlSetting {
  std::string url;    // the API address; empty when `error` is set
  std::string error;  // why the chosen value is refused (it never repeats the value: it may hold a secret)
  bool ok() const { return error.empty(); }
};

// `environmentValue` is RUMMY_SERVER_URL's value, or null when it is not set.
ServerUrlSetting resolveServerUrl(std::optional<std::string_view> flagValue, const char* environmentValue);
// Reads RUMMY_SERVER_URL from this process's environment.
ServerUrlSetting resolveServerUrl(std::optional<std::string_view> flagValue);

}  // namespace rummy

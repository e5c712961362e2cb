#pragma once
// Which login the game offers and where its services are. Flags win over the environment, which wins
// over the defaults; the Facebook client token is a secret and comes from the environment only.
//
//   provider      --login local|facebook     RUMMY_LOGIN                   local
//   graph address --graph-url URL            RUMMY_GRAPH_URL               https://graph.facebook.com
//   app id        --facebook-app-id ID       RUMMY_FACEBOOK_APP_ID         (none)
//   client token                             RUMMY_FACEBOOK_CLIENT_TOKEN   (none)
//
// `local` stands in for the social network with rummy-server's /auth/local endpoints, on the game
// server's own address, so it works out of the box.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rummy::login {

inline constexpr std::string_view LOCAL_PROVIDER = "local";
inline constexpr std::string_view FACEBOOK_PROVIDER = "facebook";
inline constexpr std::string_view DEFAULT_GRAPH_URL = "https://graph.facebook.com";
inline constexpr std::string_view TOKEN_FILE_NAME = "login-token.json";

struct LoginSettings {
  std::string provider{LOCAL_PROVIDER};
  std::string serverUrl;  // the game server's API address (Constants::SERVER_URL)
  std::string graphUrl{DEFAULT_GRAPH_URL};
  std::string appId;
  std::string clientToken;          // never logged
  std::filesystem::path tokenFile;  // where a login survives a restart; empty: it does not
};

struct LoginFlags {
  std::optional<std::string> provider;
  std::optional<std::string> graphUrl;
  std::optional<std::string> appId;
};

struct LoginSettingsResult {
  LoginSettings settings;
  std::string error;  // why a value is refused (never repeats a secret)
  bool ok() const { return error.empty(); }
};

// `environment` looks a variable up (null when unset); the real environment by default.
LoginSettingsResult resolveLoginSettings(const LoginFlags& flags, std::string serverUrl,
                                         const std::filesystem::path& configFolder,
                                         const char* (*environment)(const char*) = nullptr);

// The scheme, host and port of an http(s) address ("http://127.0.0.1:8080"), or empty.
std::string originOf(std::string_view url);

}  // namespace rummy::login

#pragma once
// The game server API as rummy-server mounts it: its command-line options (each also a RUMMY_*
// environment variable) and the services built from them, sharing one store and identity provider.

#include <memory>
#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "core/HttpService.h"

namespace CLI {
class App;
}

namespace rummy::api {

struct ApiOptions {
  // A file path (SQLite) or a postgres:// URL; empty means DEFAULT_DB_FILE in the data folder.
  std::string db;
  bool noSeed = false;
  bool initStore = false;  // also over an existing file that holds nothing
  std::string authProvider = "local";
  std::string facebookBaseUrl = "https://graph.facebook.com";
  RateSetting perAddress = ApiSettings{}.perAddress;
  RateSetting writesPerAddress = ApiSettings{}.writesPerAddress;
  RateSetting writesPerUser = ApiSettings{}.writesPerUser;
  unsigned loginLifetimeDays = 90;  // 0: local logins never expire
  std::string publicUrl;            // the listener's --public-url, normalised
  std::string corsOrigin = "*";

  void addTo(CLI::App& app);
};

class ProfileApi {
 public:
  static constexpr const char* DEFAULT_DB_FILE = "profiles.sqlite";

  // Opens the store (creating and seeding a new one) and the identity provider, and builds the services
  // in the order the listener should ask them: the profile commands, the avatars and, with the local
  // provider, its login. Throws std::exception with a message fit for the operator when a setting is
  // wrong or the store cannot be opened.
  static std::vector<std::unique_ptr<server::HttpService>> makeServices(const ApiOptions& options,
                                                                        const std::string& dataFolder);
};

}  // namespace rummy::api

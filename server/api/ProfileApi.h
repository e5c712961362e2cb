#pragma once
// The game server API as rummy-server mounts it: its command-line options (each also a RUMMY_*
// environment variable) and the services built from them, sharing one store and identity provider.

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "api/AvatarService.h"
#include "api/LocalAuthService.h"
#include "api/ProfileApiService.h"

namespace rummy::api {

struct ApiOptions {
  std::string db;  // a file path (SQLite); empty means "profiles.sqlite" in the data folder
  bool noSeed = false;
  std::string authProvider = "local";
  std::string facebookBaseUrl = "https://graph.facebook.com";
  double ratePerSecond = 20;
  double rateBurst = 40;
  std::string publicUrl;
  std::string corsOrigin = "*";

  void addTo(CLI::App& app);
};

class ProfileApi {
 public:
  static constexpr const char* DEFAULT_DB_FILE = "profiles.sqlite";

  // Opens the store (creating and seeding a new one) and the identity provider. Throws std::exception
  // with a message fit for the operator when a setting is wrong or the store cannot be opened.
  ProfileApi(const ApiOptions& options, const std::string& dataFolder);
  ~ProfileApi();

  // In the order the listener should ask them; they live as long as this object.
  std::vector<server::HttpService*> services();
  ApiContext& context() { return *mContext; }

 private:
  std::unique_ptr<ApiContext> mContext;
  std::unique_ptr<ProfileApiService> mProfiles;
  std::unique_ptr<LocalAuthService> mLocalAuth;
  std::unique_ptr<AvatarService> mAvatars;
};

}  // namespace rummy::api

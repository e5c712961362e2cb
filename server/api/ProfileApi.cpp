/*
 * Declares the API's command-line options and turns the parsed values into running services. The
 * store is opened first, the identity provider is built next, and both then move into one
 * ApiContext that the services share through a shared_ptr. Options must be parsed before
 * makeServices runs, since it reads them once and copies what it needs into the context.
 */
#include "api/ProfileApi.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "api/ApiContext.h"
#include "api/AvatarService.h"
#include "api/FacebookIdentityProvider.h"
#include "api/LocalAuthService.h"
#include "api/LocalIdentityProvider.h"
#include "api/ProfileApiService.h"
#include "api/StockProfiles.h"
#include "core/CommandLineSetting.h"
#include "store/ProfileStoreFactory.h"

namespace rummy::api {

using server::addSetting;

// CLI11 keeps references to the fields and writes them while parsing, so this object must stay
// alive and in place until parsing is over. The values the fields hold beforehand are the
// defaults.
void ApiOptions::addTo(CLI::App& app) {
  app.add_option("--db", db,
                 "Profile store: a SQLite file path (default: profiles.sqlite in the data folder), or a "
                 "postgres://user@host:port/database URL that several nodes share (its password best in "
                 "PGPASSWORD or ~/.pgpass, or this setting in RUMMY_DB, not on the command line)")
      ->envname("RUMMY_DB");
  app.add_flag("--no-seed", noSeed, "Create a new profile store without the stock profiles")
      ->envname("RUMMY_NO_SEED");
  app.add_flag(
         "--init-store", initStore,
         "Set up a new profile store also where the SQLite store file exists but holds nothing (without "
         "this, an existing empty file is refused: it may be a store that lost its data)")
      ->envname("RUMMY_INIT_STORE");
  app.add_option("--auth-provider", authProvider, "Who checks the access tokens of profile writes")
      ->check(CLI::IsMember({"local", "facebook"}))
      ->envname("RUMMY_AUTH_PROVIDER")
      ->capture_default_str();
  app.add_option("--facebook-base-url", facebookBaseUrl,
                 "Graph service address for the facebook provider (credentials: RUMMY_FACEBOOK_APP_ID, "
                 "RUMMY_FACEBOOK_APP_SECRET)")
      ->envname("RUMMY_FACEBOOK_BASE_URL")
      ->capture_default_str();
  // One prefix yields two settings: "api-rate" becomes "api-rate-limit" and "api-rate-burst". A
  // limit of 0 is accepted as "no limit", while a burst has to be above 0.
  auto addRate = [&app](const std::string& flag, RateSetting& rate, const std::string& what) {
    addSetting(app, flag + "-limit", rate.perSecond, what + " a second (0: no limit)")
        ->check(CLI::NonNegativeNumber);
    addSetting(app, flag + "-burst", rate.burst, what + " at once")->check(CLI::PositiveNumber);
  };
  addRate("api-rate", perAddress, "API requests per client address");
  addRate("api-write-rate", writesPerAddress, "Logins and profile writes per client address");
  addRate("api-user-write-rate", writesPerUser, "Profile writes per authenticated user");
  addSetting(app, "login-lifetime-days", loginLifetimeDays,
             "Days a local login stays valid after its last use; expired logins are deleted (0: forever)")
      ->check(CLI::Range(0u, 36500u));
  app.add_option("--cors-origin", corsOrigin, "Access-Control-Allow-Origin of the API's answers")
      ->envname("RUMMY_CORS_ORIGIN")
      ->capture_default_str();
}

std::vector<std::unique_ptr<server::HttpService>> ProfileApi::makeServices(const ApiOptions& options,
                                                                           const std::string& dataFolder) {
  std::string location = options.db;
  // Only the default location gets its folder created; a path or URL given by the operator goes to
  // the store factory unchanged.
  if (location.empty()) {
    std::error_code failure;
    // The error_code overload does not throw for a file system error, so the message below can
    // name the folder. A folder that already exists is no failure.
    std::filesystem::create_directories(dataFolder, failure);
    if (failure)
      throw std::runtime_error("cannot create the data folder " + dataFolder + ": " + failure.message());
    location = (std::filesystem::path(dataFolder) / DEFAULT_DB_FILE).string();
  }
  auto store = store::openProfileStore(
      location, options.noSeed ? std::vector<store::Profile>{} : StockProfiles::seeds(), options.initStore);
  std::unique_ptr<IdentityProvider> identity;
  // A plain view of the provider that identity owns. It stays null for any other provider, and
  // that null is what later leaves the login endpoints out.
  LocalIdentityProvider* local = nullptr;
  if (options.authProvider == "facebook") {
    FacebookSettings facebook;
    facebook.baseUrl = options.facebookBaseUrl;
    // getenv returns null for an unset variable, which must not be assigned to a string; the field
    // then keeps its default.
    if (const char* id = std::getenv("RUMMY_FACEBOOK_APP_ID")) facebook.appId = id;
    if (const char* secret = std::getenv("RUMMY_FACEBOOK_APP_SECRET")) facebook.appSecret = secret;
    identity = std::make_unique<FacebookIdentityProvider>(std::move(facebook));
  } else if (options.authProvider == "local") {
    // The provider holds a reference to the store, so it is built while `store` still points to
    // it. Moving the pointer into the context later does not move the store itself.
    auto provider =
        std::make_unique<LocalIdentityProvider>(*store, std::chrono::days(options.loginLifetimeDays));
    local = provider.get();
    identity = std::move(provider);
  } else {
    // The command line already limits the values; this catches options that were filled in by
    // other code.
    throw std::invalid_argument("unknown --auth-provider " + options.authProvider);
  }

  // Filled by position: the two strings and the three rates have the same types, so a swapped pair
  // would still compile.
  ApiSettings settings{options.corsOrigin, options.publicUrl, options.perAddress, options.writesPerAddress,
                       options.writesPerUser};
  auto context =
      std::make_shared<ApiContext>(std::move(settings), std::move(store), std::move(identity), local);
  std::vector<std::unique_ptr<server::HttpService>> services;
  services.push_back(std::make_unique<ProfileApiService>(context));
  services.push_back(std::make_unique<AvatarService>(context));
  if (local) services.push_back(std::make_unique<LocalAuthService>(context));
  return services;
}

}  // namespace rummy::api

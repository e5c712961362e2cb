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
#include "store/ProfileStoreFactory.h"

namespace rummy::api {

void ApiOptions::addTo(CLI::App& app) {
  app.add_option("--db", db,
                 "Profile store: a SQLite file path (default: profiles.sqlite in the data folder)")
      ->envname("RUMMY_DB");
  app.add_flag("--no-seed", noSeed, "Create a new profile store without the stock profiles")
      ->envname("RUMMY_NO_SEED");
  app.add_option("--auth-provider", authProvider, "Who checks the access tokens of profile writes")
      ->check(CLI::IsMember({"local", "facebook"}))
      ->envname("RUMMY_AUTH_PROVIDER")
      ->capture_default_str();
  app.add_option("--facebook-base-url", facebookBaseUrl,
                 "Graph service address for the facebook provider (credentials: RUMMY_FACEBOOK_APP_ID, "
                 "RUMMY_FACEBOOK_APP_SECRET)")
      ->envname("RUMMY_FACEBOOK_BASE_URL")
      ->capture_default_str();
  app.add_option("--api-rate-limit", ratePerSecond, "API requests a second per client address (0: no limit)")
      ->check(CLI::NonNegativeNumber)
      ->envname("RUMMY_API_RATE_LIMIT")
      ->capture_default_str();
  app.add_option("--api-rate-burst", rateBurst, "API requests a client address may send at once")
      ->check(CLI::PositiveNumber)
      ->envname("RUMMY_API_RATE_BURST")
      ->capture_default_str();
  app.add_option(
         "--public-url", publicUrl,
         "Base address clients reach this server at, for the stock avatar and advert picture addresses "
         "(default: the request's Host for avatars, the listen address for adverts)")
      ->envname("RUMMY_PUBLIC_URL");
  app.add_option("--cors-origin", corsOrigin, "Access-Control-Allow-Origin of the API's answers")
      ->envname("RUMMY_CORS_ORIGIN")
      ->capture_default_str();
}

std::string ProfileApi::publicBaseUrl(const ApiOptions& options) {
  std::string publicUrl = options.publicUrl;
  while (!publicUrl.empty() && publicUrl.back() == '/') publicUrl.pop_back();
  if (!publicUrl.empty() && !publicUrl.starts_with("http://") && !publicUrl.starts_with("https://"))
    throw std::invalid_argument("--public-url must be an http or https address");
  return publicUrl;
}

std::vector<std::unique_ptr<server::HttpService>> ProfileApi::makeServices(const ApiOptions& options,
                                                                           const std::string& dataFolder) {
  std::string location = options.db;
  if (location.empty()) {
    std::filesystem::create_directories(dataFolder);
    location = (std::filesystem::path(dataFolder) / DEFAULT_DB_FILE).string();
  }
  std::string publicUrl = publicBaseUrl(options);

  auto store = store::openProfileStore(
      location, options.noSeed ? std::vector<store::Profile>{} : StockProfiles::seeds());
  std::unique_ptr<IdentityProvider> identity;
  LocalIdentityProvider* local = nullptr;
  if (options.authProvider == "facebook") {
    FacebookSettings facebook;
    facebook.baseUrl = options.facebookBaseUrl;
    if (const char* id = std::getenv("RUMMY_FACEBOOK_APP_ID")) facebook.appId = id;
    if (const char* secret = std::getenv("RUMMY_FACEBOOK_APP_SECRET")) facebook.appSecret = secret;
    identity = std::make_unique<FacebookIdentityProvider>(std::move(facebook));
  } else if (options.authProvider == "local") {
    auto provider = std::make_unique<LocalIdentityProvider>(*store);
    local = provider.get();
    identity = std::move(provider);
  } else {
    throw std::invalid_argument("unknown --auth-provider " + options.authProvider);
  }

  ApiSettings settings{options.corsOrigin, publicUrl, options.ratePerSecond, options.rateBurst};
  auto context =
      std::make_shared<ApiContext>(std::move(settings), std::move(store), std::move(identity), local);
  std::vector<std::unique_ptr<server::HttpService>> services;
  services.push_back(std::make_unique<ProfileApiService>(context));
  services.push_back(std::make_unique<AvatarService>(context));
  if (local) services.push_back(std::make_unique<LocalAuthService>(context));
  return services;
}

}  // namespace rummy::api

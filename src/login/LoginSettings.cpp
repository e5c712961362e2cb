/*
 * Gathers the login settings from flags, environment variables and defaults, and checks them. The
 * first bad value stops the work with an error text, and the settings then hold only what was read
 * up to that point.
 */
#include "login/LoginSettings.h"

#include <cstdlib>

#include "platform/net/Url.h"

namespace rummy::login {

namespace {

// A flag wins over the variable. An empty one counts as not given, so the caller's default stays
// in place.
std::optional<std::string> pick(const std::optional<std::string>& flag, const char* variable,
                                const char* (*environment)(const char*)) {
  if (flag && !flag->empty()) return flag;
  const char* value = environment(variable);
  if (value && *value) return std::string(value);
  return std::nullopt;
}

// `std::getenv` returns a plain `char*`, so its address does not fit the function pointer type;
// this wrapper does.
const char* realEnvironment(const char* name) {
  return std::getenv(name);
}

}  // namespace

// Keeps scheme and host header only; an address that cannot be parsed gives an empty text.
std::string originOf(std::string_view url) {
  auto parsed = platform::parseUrl(url);
  if (!parsed) return {};
  return std::string(parsed->secure ? "https://" : "http://") + parsed->hostHeader();
}

LoginSettingsResult resolveLoginSettings(const LoginFlags& flags, std::string serverUrl,
                                         const std::filesystem::path& configFolder,
                                         const char* (*environment)(const char*)) {
  if (!environment) environment = realEnvironment;
  LoginSettingsResult result;
  LoginSettings& settings = result.settings;
  settings.serverUrl = std::move(serverUrl);
  if (!configFolder.empty()) settings.tokenFile = configFolder / TOKEN_FILE_NAME;
  if (auto provider = pick(flags.provider, "RUMMY_LOGIN", environment)) settings.provider = *provider;
  if (settings.provider != LOCAL_PROVIDER && settings.provider != FACEBOOK_PROVIDER) {
    result.error = "login provider must be \"local\" or \"facebook\"";
    return result;
  }
  // Trailing slashes are cut because the login appends paths that begin with one.
  if (auto graph = pick(flags.graphUrl, "RUMMY_GRAPH_URL", environment)) settings.graphUrl = *graph;
  while (!settings.graphUrl.empty() && settings.graphUrl.back() == '/') settings.graphUrl.pop_back();
  auto graph = platform::parseUrl(settings.graphUrl);
  // A query or fragment would swallow those appended paths.
  if (!graph || settings.graphUrl.find_first_of("?#") != std::string::npos) {
    result.error = "the graph address must be an http or https address without a query";
    return result;
  }
  if (auto appId = pick(flags.appId, "RUMMY_FACEBOOK_APP_ID", environment)) settings.appId = *appId;
  if (const char* token = environment("RUMMY_FACEBOOK_CLIENT_TOKEN")) settings.clientToken = token;
  // An empty id passes here; `FacebookLogin` refuses it when a login begins.
  for (char c : settings.appId) {
    if (c < '0' || c > '9') {
      result.error = "the Facebook app id must be digits";
      return result;
    }
  }
  return result;
}

}  // namespace rummy::login

/*
 * Picks the server address from the flag, the environment or the default, in that order, and
 * checks a value given by the first two before it is used.
 */
#include "webclient/ServerUrl.h"

#include <cstdlib>

#include "platform/net/Url.h"

namespace rummy {

namespace {

ServerUrlSetting checked(std::string_view value, std::string_view source) {
  auto refuse = [&](std::string_view why) {
    // Names the source of the bad value, not the value itself.
    return ServerUrlSetting{{}, std::string(source) + " " + std::string(why)};
  };
  if (value.find_first_of("?#") != std::string_view::npos)
    return refuse("must not carry a query or fragment: the commands add their own");
  auto url = platform::parseUrl(value);
  if (!url) return refuse("is not an http or https address without credentials");

  std::string text(value);
  // True for a target made of slashes alone. All trailing slashes go first, so "/" and "//" both
  // end in a single copy of the API path.
  if (url->target.find_first_not_of('/') == std::string::npos) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    text += SERVER_API_PATH;
  }
  return {text, {}};
}

}  // namespace

ServerUrlSetting resolveServerUrl(std::optional<std::string_view> flagValue, const char* environmentValue) {
  // An empty flag falls through to the environment, but a refused one does not: its error is
  // returned.
  if (flagValue && !flagValue->empty()) return checked(*flagValue, SERVER_URL_FLAG);
  if (environmentValue && *environmentValue) return checked(environmentValue, SERVER_URL_ENVIRONMENT);
  return {std::string(DEFAULT_SERVER_URL), {}};
}

ServerUrlSetting resolveServerUrl(std::optional<std::string_view> flagValue) {
  return resolveServerUrl(flagValue, std::getenv(SERVER_URL_ENVIRONMENT));
}

}  // namespace rummy

#include "platform/system/UrlOpener.h"

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/net/Url.h"

namespace rummy::platform {
namespace {

constexpr std::size_t MAX_RECORDED = 100;

struct OpenerState {
  bool forReal = false;
  std::vector<std::string> recorded;
};

OpenerState& state() {
  static OpenerState s;
  return s;
}

}  // namespace

bool UrlOpener::open(std::string_view url) {
  const auto parsed = parseUrl(url);
  if (!parsed) {
    logWarning("not opening \"" + std::string(url.substr(0, 200)) + "\": not an http or https address");
    return false;
  }
  // The address as parsed, so nothing but a well-formed http(s) address reaches the system.
  const std::string address = parsed->text();
  OpenerState& s = state();
  if (!s.forReal) {
    if (s.recorded.size() == MAX_RECORDED) s.recorded.erase(s.recorded.begin());
    s.recorded.push_back(address);
    return true;
  }
  if (SDL_OpenURL(address.c_str()) != 0) {
    logWarning("cannot open " + address + ": " + SDL_GetError());
    return false;
  }
  return true;
}

void UrlOpener::setOpensForReal(bool on) {
  state().forReal = on;
}

const std::vector<std::string>& UrlOpener::recorded() {
  return state().recorded;
}

void UrlOpener::clearRecorded() {
  state().recorded.clear();
}

}  // namespace rummy::platform

/*
 * Parses an address and either passes it to the installed opener or, with none installed, adds it
 * to a list. Opener and list are one process-wide state without locking, so calls must not overlap
 * between threads.
 */
#include "platform/system/UrlOpener.h"

#include "platform/core/Log.h"
#include "platform/net/Url.h"

namespace rummy::platform {
namespace {

constexpr std::size_t MAX_RECORDED = 100;

struct OpenerState {
  UrlOpener::SystemOpener system = nullptr;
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
  if (!s.system) {
    // Drops the oldest entry first, so the 101st address leaves numbers 2 to 101.
    if (s.recorded.size() == MAX_RECORDED) s.recorded.erase(s.recorded.begin());
    s.recorded.push_back(address);
    return true;
  }
  if (std::string error; !s.system(address, error)) {
    logWarning("cannot open " + address + ": " + error);
    return false;
  }
  return true;
}

// A null opener switches back to recording; the list is kept.
void UrlOpener::setSystemOpener(SystemOpener opener) {
  state().system = opener;
}

const std::vector<std::string>& UrlOpener::recorded() {
  return state().recorded;
}

void UrlOpener::clearRecorded() {
  state().recorded.clear();
}

}  // namespace rummy::platform

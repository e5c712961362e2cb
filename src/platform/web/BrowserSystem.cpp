// The system services of platform/system in the browser: the share sheet is the browser's own where it
// has one (phones), else the clipboard; reachability is the browser's online flag; links open in a tab.

#include <emscripten.h>

#include <string>

#include "platform/system/NetworkReachability.h"
#include "platform/system/ShareSheet.h"
#include "platform/web/PageUrlOpening.h"

namespace rummy::platform {

namespace {

EM_JS(int, web_share, (const char* title, const char* text),
      { return RummyWeb.share(UTF8ToString(title), UTF8ToString(text)); });

EM_JS(int, web_open_url, (const char* url), {
  return typeof window != 'undefined' && window.open(UTF8ToString(url), '_blank', 'noopener') ? 1 : 0;
});

EM_JS(int, web_online, (), { return typeof navigator == 'undefined' || navigator.onLine != false ? 1 : 0; });

}  // namespace

ShareOutcome ShareSheet::share(std::string_view title, std::string_view chooserCaption,
                               std::string_view text) {
  (void)chooserCaption;  // the browser's sheet has its own
  const std::string heading(title), body(text);
  // 2: the system's share sheet took it, 1: copied to the clipboard.
  switch (web_share(heading.c_str(), body.c_str())) {
    case 2:
      return {true, SHARED_MESSAGE};
    case 1:
      return {true, COPIED_MESSAGE};
    default:
      return {false, FAILED_MESSAGE};
  }
}

bool NetworkReachability::isReachable() const {
  (void)mTables;  // the browser shows no routing tables: its online flag stands for them
  return !mOffline && web_online() != 0;
}

bool openUrlInPage(const std::string& address, std::string& error) {
  if (web_open_url(address.c_str()) != 0) return true;
  error = "the browser did not open a new tab";
  return false;
}

}  // namespace rummy::platform

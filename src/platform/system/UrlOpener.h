#pragma once
// Opens a web address in the user's browser through the system (the window's SDL_OpenURL, xdg-open on
// Linux; the page's own window in the browser). Only http and https addresses are opened, never a file, a
// program or another scheme. Until the backend hands it the system's opener, addresses are recorded
// instead of opened, so headless runs and tests never start a browser.

#include <string>
#include <string_view>
#include <vector>

namespace rummy::platform {

class UrlOpener {
 public:
  // False for an address that is not http(s), or one the system could not open.
  static bool open(std::string_view url);
  // Opens a checked address for real; false and `error` when the system could not.
  using SystemOpener = bool (*)(const std::string& address, std::string& error);
  // Set by the window and the page; none (the default): addresses are only recorded.
  static void setSystemOpener(SystemOpener opener);
  // The addresses asked for while recording, oldest first (at most the last 100).
  static const std::vector<std::string>& recorded();
  static void clearRecorded();
};

}  // namespace rummy::platform

#pragma once
// Opens a web address in the user's browser through the system (SDL_OpenURL: xdg-open on Linux). Only
// http and https addresses are opened, never a file, a program or another scheme. Until the window turns
// it on, addresses are recorded instead of opened, so headless runs and tests never start a browser.

#include <string>
#include <string_view>
#include <vector>

namespace rummy::platform {

class UrlOpener {
 public:
  // False for an address that is not http(s), or one the system could not open.
  static bool open(std::string_view url);
  // On in the window; off (the default), addresses are only recorded.
  static void setOpensForReal(bool on);
  // The addresses asked for while recording, oldest first (at most the last 100).
  static const std::vector<std::string>& recorded();
  static void clearRecorded();
};

}  // namespace rummy::platform

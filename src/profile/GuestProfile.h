#pragma once
// A guest's own profile: a name, "Guest " and four digits, and a stock picture, drawn the first time the
// device is asked for them and kept in the settings store, so friends at one table tell two guests apart
// and a guest keeps both from one visit to the next. A picture the user picks replaces the drawn one (the
// picker writes the same key); a logged-in user travels under its first name instead.

#include <random>
#include <string>
#include <string_view>

namespace rummy::platform {
class SettingsStore;
}

namespace rummy {

struct GuestProfile {
  static constexpr std::string_view NAME_KEY = "guestname";
  static constexpr std::string_view PICTURE_KEY = "profile";  // the stock picture's index

  // Draws from `random` what the store lacks (a name, or text that is not a guest name; a picture) and
  // saves it at once.
  static void ensure(platform::SettingsStore& store, std::mt19937& random);
  // As above, drawn from the system's random source.
  static void ensure(platform::SettingsStore& store);
  // The device's guest name (drawn first when there is none).
  static std::string name(platform::SettingsStore& store);
  // "Guest " and four digits, the first not 0.
  static bool isGuestName(std::string_view text);
};

}  // namespace rummy

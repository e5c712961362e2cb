/*
 * Completes a guest's profile in the settings store and leaves alone whatever is already there and
 * well formed. `name` runs `ensure` before it reads, and both forms of `ensure` return early on a
 * complete profile, so later calls neither draw nor save.
 */
#include "profile/GuestProfile.h"

#include "platform/store/SettingsStore.h"
#include "profile/Constants.h"

namespace rummy {

namespace {

constexpr std::string_view PREFIX = "Guest ";

bool complete(const platform::SettingsStore& store) {
  return GuestProfile::isGuestName(store.getText(GuestProfile::NAME_KEY)) &&
         store.hasKey(GuestProfile::PICTURE_KEY);
}

}  // namespace

bool GuestProfile::isGuestName(std::string_view text) {
  if (!text.starts_with(PREFIX)) return false;
  const std::string_view digits = text.substr(PREFIX.size());
  if (digits.size() != 4 || digits[0] == '0') return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

void GuestProfile::ensure(platform::SettingsStore& store, std::mt19937& random) {
  if (complete(store)) return;
  // The range 1000 to 9999 yields four digits without a leading zero, just what `isGuestName`
  // accepts, so a name drawn here is kept by later calls.
  if (!isGuestName(store.getText(NAME_KEY)))
    store.setText(NAME_KEY, std::string(PREFIX) +
                                std::to_string(std::uniform_int_distribution<int>(1000, 9999)(random)));
  if (!store.hasKey(PICTURE_KEY)) {
    // The distribution includes both its ends, hence the last index rather than the size.
    const int last = static_cast<int>(Constants::PROFILE_TO_AVATAR_MAP.size()) - 1;
    store.setInt(PICTURE_KEY, std::uniform_int_distribution<int>(0, last)(random));
  }
  // Unsaved (a full disk, a browser that refuses its storage), the profile still serves this run.
  store.save();
}

void GuestProfile::ensure(platform::SettingsStore& store) {
  if (complete(store)) return;
  std::random_device device;
  std::mt19937 random(device());
  ensure(store, random);
}

std::string GuestProfile::name(platform::SettingsStore& store) {
  ensure(store);
  return store.getText(NAME_KEY);
}

}  // namespace rummy

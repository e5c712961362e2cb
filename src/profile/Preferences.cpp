#include "profile/Preferences.h"

#include <memory>

#include "platform/core/Log.h"
#include "platform/store/ConfigDirectory.h"

namespace rummy {
namespace {

std::unique_ptr<platform::SettingsStore>& current() {
  static std::unique_ptr<platform::SettingsStore> store;
  return store;
}

}  // namespace

void Preferences::open(const std::filesystem::path& folder) {
  current() = std::make_unique<platform::SettingsStore>(folder);
  current()->onSavingStartsFailing = [] { mSavingFailed.raise(); };
}

void Preferences::open(std::unique_ptr<platform::SettingsStore> store) {
  current() = std::move(store);
}

platform::SettingsStore& Preferences::store() {
  if (!current()) {
    auto folder = platform::resolveConfigDirectory(std::nullopt);
    if (!folder) {
      // No home folder at all: keep the preferences for this run in the temp folder rather than lose them.
      folder = std::filesystem::temp_directory_path() / "rummy";
      platform::logWarning("preferences: no home folder, using " + folder->string());
    }
    open(*folder);
  }
  return *current();
}

bool Preferences::isOpen() {
  return current() != nullptr;
}

void Preferences::close() {
  current().reset();
}

}  // namespace rummy

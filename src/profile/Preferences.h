#pragma once
// The run's one settings store, shared by the title screen and the table. `main` opens it in the folder of
// `--config-dir` / RUMMY_CONFIG_DIR / XDG; code that runs without `main` (tests) opens its own folder, or
// gets the one the environment names when it first asks.

#include <filesystem>
#include <memory>

#include "platform/core/Event.h"
#include "platform/store/SettingsStore.h"

namespace rummy {

class Preferences {
 public:
  // Replaces the run's store with the one in `folder`.
  static void open(const std::filesystem::path& folder);
  // Replaces the run's store with `store` (the browser's, which keeps no folder).
  static void open(std::unique_ptr<platform::SettingsStore> store);
  static platform::SettingsStore& store();
  static bool isOpen();
  // Drops the store (the file stays); the next `store()` opens the environment's folder again.
  static void close();

  // Raised when saving the run's store starts to fail (a save failed after the last one worked).
  static inline platform::Event<> mSavingFailed;
};

}  // namespace rummy

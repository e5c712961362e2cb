#pragma once
// The settings document in the browser's localStorage under one key ("rummy.settings"): one setItem
// replaces it whole or not at all, so a closed tab or a full storage never leaves half a document. An
// unreadable document is kept under "rummy.settings.corrupt-<time>". The keys inside are the native
// store's (SettingsStore.h).

#include <string>

#include "platform/store/SettingsMedium.h"

namespace rummy::platform {

class BrowserSettingsStorage : public SettingsMedium {
 public:
  static constexpr const char* STORAGE_KEY = "rummy.settings";

  std::string name() const override;
  std::string place() const override;
  SettingsRead read() override;
  bool setAside(std::string& outcome) override;
  bool write(const std::string& document) override;
};

}  // namespace rummy::platform

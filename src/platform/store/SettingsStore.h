#pragma once
// Persistent key-value preferences with typed values (int, float, text).
//
// Setters change only memory; `save()` is the explicit flush: the whole store replaces the stored
// document (SettingsFile.h) all or nothing (SettingsMedium.h), natively a file in a folder
// (SettingsFileMedium.h).
//
// A document that cannot be read or parsed is moved aside (a file is renamed with a ".corrupt-<time>"
// suffix) and the store starts empty; if it cannot be moved aside, saving stays disabled so that the
// user's old document is never overwritten silently.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/store/SettingsFile.h"
#include "platform/store/SettingsFileMedium.h"
#include "platform/store/SettingsMedium.h"

namespace rummy::platform {

enum class SettingsLoadStatus {
  NoFile,      // first start: nothing stored yet
  Loaded,      // the document was read
  MovedAside,  // the document was unreadable or corrupt; it was set aside and the store starts empty
  Unusable,    // the document was unreadable or corrupt and could not be set aside; saving is disabled
};

class SettingsStore {
 public:
  static constexpr const char* FILE_NAME = SettingsFileMedium::FILE_NAME;

  // Loads `folder`/settings.json; the folder is created on the first save.
  explicit SettingsStore(std::filesystem::path folder);
  // Loads the document that `medium` holds.
  explicit SettingsStore(std::unique_ptr<SettingsMedium> medium);

  SettingsLoadStatus loadStatus() const { return mLoadStatus; }

  // A getter returns `fallback` when the key is absent or holds another type.
  int getInt(std::string_view key, int fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  std::string getText(std::string_view key, std::string_view fallback = {}) const;

  // A setter replaces the key's value, whatever type it held before.
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setText(std::string_view key, std::string_view value);

  bool hasKey(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();

  // Writes the store atomically and durably. False (with a log line) when it could not; the values stay in
  // memory and the stored document keeps its previous content.
  bool save();

 private:
  void load();
  void setAside(const std::string& reason);

  std::unique_ptr<SettingsMedium> mMedium;
  SettingsValues mValues;
  SettingsLoadStatus mLoadStatus = SettingsLoadStatus::NoFile;
};

}  // namespace rummy::platform

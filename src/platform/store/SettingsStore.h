#pragma once
// Persistent key-value preferences with typed values (int, float, text).
//
// Setters change only memory; `save()` is the explicit flush: the whole store replaces the stored
// document (SettingsFile.h) all or nothing (SettingsMedium.h), natively a file in a folder
// (SettingsFileMedium.h).
//
// A document that was read and did not parse is moved aside (a file is renamed with a ".corrupt-<time>"
// suffix) and the store starts with what could be read; if it cannot be moved aside, saving stays
// disabled so that the user's old document is never overwritten silently. A document that cannot be read
// at all (permissions, an I/O error) stays where it is, untouched, and saving stays disabled too: it may
// well be intact. A value that parses but that its reader cannot use (a number out of its range) is
// damage all the same: the reader has the document set aside (`setAsideFor`).

#include <filesystem>
#include <functional>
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
  MovedAside,  // the document did not parse; it was set aside and the store starts with what read well
  Unusable,    // the document did not parse and could not be set aside; saving is disabled
  Unreadable,  // the document could not be read; it stays as it is, the store starts empty, saving is
               // disabled
};

class SettingsStore {
 public:
  static constexpr const char* FILE_NAME = SettingsFileMedium::FILE_NAME;

  // Loads `folder`/settings.json; the folder is created on the first save.
  explicit SettingsStore(std::filesystem::path folder);
  // Loads the document that `medium` holds.
  explicit SettingsStore(std::unique_ptr<SettingsMedium> medium);

  SettingsLoadStatus loadStatus() const { return mLoadStatus; }
  // The stored document and what a save must be able to change (SettingsMedium::name, place).
  std::string documentName() const { return mMedium->name(); }
  std::string documentPlace() const { return mMedium->place(); }

  // A getter returns `fallback` when the key is absent or holds another type.
  int getInt(std::string_view key, int fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  std::string getText(std::string_view key, std::string_view fallback = {}) const;

  // A setter replaces the key's value, whatever type it held before.
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setText(std::string_view key, std::string_view value);

  // The value stored for `key` cannot be used: the document read at the start is set aside as one that did
  // not parse would be (logged with `why`), and the store goes on with the values it holds. Nothing when
  // no document was read, or it was set aside already.
  void setAsideFor(std::string_view key, std::string_view why);

  bool hasKey(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();

  // Writes the store atomically and durably. False (with a log line) when it could not; the values stay in
  // memory and the stored document keeps its previous content.
  bool save();

  // True while progress cannot reach the disk: the last save failed, or saving is disabled since loading.
  bool savingFails() const { return mSavingFails; }
  // Called when a save fails after the store last saved (or loaded) fine, so the player can be told once
  // rather than at every save.
  std::function<void()> onSavingStartsFailing;

 private:
  void load();
  void setAside(const std::string& reason);
  void keepUnread(const std::string& reason);
  bool write();

  std::unique_ptr<SettingsMedium> mMedium;
  SettingsValues mValues;
  SettingsLoadStatus mLoadStatus = SettingsLoadStatus::NoFile;
  bool mSavingFails = false;
};

}  // namespace rummy::platform

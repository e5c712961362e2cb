#pragma once
// Persistent key-value preferences with typed values (int, float, text).
//
// Setters change only memory; `save()` is the explicit flush. A save writes a fresh temp file in the same
// folder, fsyncs it, renames it over the store and fsyncs the folder, so a crash at any moment leaves
// either the previous store or the new one on disk, never a torn or empty file.
//
// A store file that was read and did not parse is moved aside (renamed with a ".corrupt-<time>" suffix)
// and the store starts with what could be read; if it cannot be moved aside, saving stays disabled so that
// the user's old file is never overwritten silently. A file that cannot be read at all (permissions, an
// I/O error) stays where it is, untouched, and saving stays disabled too: it may well be intact.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/store/SettingsFile.h"

namespace rummy::platform {

enum class SettingsLoadStatus {
  NoFile,      // first start: nothing stored yet
  Loaded,      // the file was read
  MovedAside,  // the file did not parse; it was renamed and the store starts with what read well
  Unusable,    // the file did not parse and could not be moved aside; saving is disabled
  Unreadable,  // the file could not be read; it stays as it is, the store starts empty, saving is disabled
};

class SettingsStore {
 public:
  static constexpr const char* FILE_NAME = "settings.json";

  // Loads `folder`/settings.json; the folder is created on the first save.
  explicit SettingsStore(std::filesystem::path folder);

  SettingsLoadStatus loadStatus() const { return mLoadStatus; }
  const std::filesystem::path& filePath() const { return mFile; }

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

  // Writes the store to disk atomically and durably. False (with a log line) when it could not; the values
  // stay in memory and the file on disk keeps its previous content.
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

  std::filesystem::path mFolder;
  std::filesystem::path mFile;
  SettingsValues mValues;
  SettingsLoadStatus mLoadStatus = SettingsLoadStatus::NoFile;
  bool mSavingFails = false;
};

}  // namespace rummy::platform

/*
 * Holds the settings in one in-memory map, filled from the medium during construction and written
 * back whole by save(). Getters, setters and deletions touch only that map. The load status
 * decides whether write() may reach the medium at all, and setAsideFor() can still change it after
 * loading. A separate flag remembers whether saving currently fails, so that the callback marks
 * the change from working to failing.
 */
#include "platform/store/SettingsStore.h"

#include <cmath>
#include <cstdio>

namespace rummy::platform {

namespace {

void logLine(const char* level, const std::string& message) {
  std::fprintf(stderr, "[%s] settings: %s\n", level, message.c_str());
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder)
    : SettingsStore(std::make_unique<SettingsFileMedium>(std::move(folder))) {}

// `medium` must not be null, since load() calls it at once.
SettingsStore::SettingsStore(std::unique_ptr<SettingsMedium> medium) : mMedium(std::move(medium)) {
  load();
  // No callback can be attached yet, so a store that starts blocked counts as failing already. Its
  // later saves are no new failure and do not fire onSavingStartsFailing; the owner learns of it
  // from savingFails().
  mSavingFails = mLoadStatus == SettingsLoadStatus::Unusable || mLoadStatus == SettingsLoadStatus::Unreadable;
}

void SettingsStore::load() {
  SettingsRead stored = mMedium->read();
  if (stored.kind == SettingsRead::Kind::Missing) {
    mLoadStatus = SettingsLoadStatus::NoFile;
    return;
  }
  if (stored.kind == SettingsRead::Kind::Unreadable) {
    keepUnread(stored.problem);
    return;
  }
  if (stored.kind == SettingsRead::Kind::Foreign) {
    setAside(stored.problem);
    return;
  }

  std::string error;
  auto values = parseSettingsFile(stored.text, error);
  if (values) mValues = std::move(*values);
  if (!error.empty()) {
    // The entries that read well stay in memory; the document is set aside whole so nothing is lost.
    setAside(mMedium->name() + " " + error);
    return;
  }
  mLoadStatus = SettingsLoadStatus::Loaded;
}

void SettingsStore::setAside(const std::string& reason) {
  std::string outcome;
  if (mMedium->setAside(outcome)) {
    mLoadStatus = SettingsLoadStatus::MovedAside;
    logLine("error", reason + "; it was kept as " + outcome + " and the settings start afresh");
  } else {
    mLoadStatus = SettingsLoadStatus::Unusable;
    logLine("error",
            reason + "; it could not be set aside (" + outcome + "), so settings will not be saved over it");
  }
}

void SettingsStore::setAsideFor(std::string_view key, std::string_view why) {
  // The first call leaves Loaded for MovedAside or Unusable, so a second bad key cannot move away
  // a document saved in the meantime.
  if (mLoadStatus != SettingsLoadStatus::Loaded) return;
  setAside(mMedium->name() + " holds an unusable value for: " + std::string(key) + " (" + std::string(why) +
           ")");
  // Kept in place, it must not be saved over.
  if (mLoadStatus == SettingsLoadStatus::Unusable) mSavingFails = true;
}

void SettingsStore::keepUnread(const std::string& reason) {
  mLoadStatus = SettingsLoadStatus::Unreadable;
  logLine("error", reason + "; it is left as it is, and settings will not be saved over it");
}

int SettingsStore::getInt(std::string_view key, int fallback) const {
  auto found = mValues.find(key);
  if (found == mValues.end()) return fallback;
  // get_if gives null on another type and nothing is converted: a key holding the float 2.0 yields
  // `fallback` here, not 2.
  const int* value = std::get_if<int>(&found->second);
  return value ? *value : fallback;
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
  auto found = mValues.find(key);
  if (found == mValues.end()) return fallback;
  const float* value = std::get_if<float>(&found->second);
  return value ? *value : fallback;
}

std::string SettingsStore::getText(std::string_view key, std::string_view fallback) const {
  auto found = mValues.find(key);
  if (found == mValues.end()) return std::string(fallback);
  const std::string* value = std::get_if<std::string>(&found->second);
  return value ? *value : std::string(fallback);
}

void SettingsStore::setInt(std::string_view key, int value) {
  mValues.insert_or_assign(std::string(key), value);
}

void SettingsStore::setFloat(std::string_view key, float value) {
  // JSON has no number for NaN or infinity, so such a value is stopped before it enters the map.
  if (!std::isfinite(value)) {
    logLine("error", "refused a non-finite float for \"" + std::string(key) + "\"; the old value stays");
    return;
  }
  mValues.insert_or_assign(std::string(key), value);
}

void SettingsStore::setText(std::string_view key, std::string_view value) {
  mValues.insert_or_assign(std::string(key), std::string(value));
}

bool SettingsStore::hasKey(std::string_view key) const {
  return mValues.find(key) != mValues.end();
}

void SettingsStore::deleteKey(std::string_view key) {
  auto found = mValues.find(key);
  if (found != mValues.end()) mValues.erase(found);
}

void SettingsStore::deleteAll() {
  // The stored document keeps its entries until the next save() replaces it with one that has no
  // values.
  mValues.clear();
}

bool SettingsStore::save() {
  const bool saved = write();
  const bool startsFailing = !saved && !mSavingFails;
  // Updated before the callback runs, so savingFails() is already true inside it. For saves that
  // go well, fail, fail, go well, fail, the callback fires at the second and the fifth.
  mSavingFails = !saved;
  if (startsFailing && onSavingStartsFailing) onSavingStartsFailing();
  return saved;
}

bool SettingsStore::write() {
  // save() never resets these two states, so the block lasts as long as the store. NoFile and
  // MovedAside pass, as no old document is left to overwrite.
  if (mLoadStatus == SettingsLoadStatus::Unusable || mLoadStatus == SettingsLoadStatus::Unreadable) {
    logLine("error", "not saving: " + mMedium->name() + " could not be read or set aside");
    return false;
  }

  return mMedium->write(formatSettingsFile(mValues));
}

}  // namespace rummy::platform

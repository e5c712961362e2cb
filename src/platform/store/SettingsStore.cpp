#include "platform/store/SettingsStore.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/store/SettingsFile.h"

namespace rummy::platform {

namespace {

// Version of the document: {"format": 1, "values": {"key": {"int"|"float"|"text": value}, ...}}.
// Each value names its type so that a float stored as 2.0 never comes back as an int.
constexpr int FILE_FORMAT = 1;

void logLine(const char* level, const std::string& message) {
  std::fprintf(stderr, "[%s] settings: %s\n", level, message.c_str());
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder)
    : SettingsStore(std::make_unique<SettingsFile>(std::move(folder))) {}

SettingsStore::SettingsStore(std::unique_ptr<SettingsMedium> medium) : mMedium(std::move(medium)) {
  load();
}

void SettingsStore::load() {
  SettingsRead stored = mMedium->read();
  if (stored.kind == SettingsRead::Kind::Missing) {
    mLoadStatus = SettingsLoadStatus::NoFile;
    return;
  }
  if (stored.kind == SettingsRead::Kind::Unreadable) {
    setAside(stored.problem);
    return;
  }

  const std::string name = mMedium->name();
  nlohmann::json document = nlohmann::json::parse(stored.text, nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("values") ||
      !document["values"].is_object()) {
    setAside(name + " is not a valid settings file");
    return;
  }
  if (!document.contains("format") || document["format"] != FILE_FORMAT) {
    setAside(name + " has an unknown format version");
    return;
  }
  // Keep every entry that reads well; one bad entry still sets the original aside so nothing is lost.
  std::string badKeys;
  for (const auto& [key, typed] : document["values"].items()) {
    bool good = false;
    if (typed.is_object() && typed.size() == 1) {
      auto only = typed.begin();
      const std::string& type = only.key();
      const nlohmann::json& value = only.value();
      if (type == "int" && value.is_number_integer() && value >= std::numeric_limits<int>::min() &&
          value <= std::numeric_limits<int>::max()) {
        mValues[key] = value.get<int>();
        good = true;
      } else if (type == "float" && value.is_number()) {
        double number = value.get<double>();
        if (std::isfinite(number) && std::fabs(number) <= std::numeric_limits<float>::max()) {
          mValues[key] = static_cast<float>(number);
          good = true;
        }
      } else if (type == "text" && value.is_string()) {
        mValues[key] = value.get<std::string>();
        good = true;
      }
    }
    if (!good) badKeys += (badKeys.empty() ? "" : ", ") + key;
  }
  if (!badKeys.empty()) {
    setAside(name + " holds unreadable values for: " + badKeys);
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

int SettingsStore::getInt(std::string_view key, int fallback) const {
  auto found = mValues.find(key);
  if (found == mValues.end()) return fallback;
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
  mValues.clear();
}

bool SettingsStore::save() {
  if (mLoadStatus == SettingsLoadStatus::Unusable) {
    logLine("error", "not saving: " + mMedium->name() + " could not be read or set aside");
    return false;
  }

  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : mValues) {
    if (const int* number = std::get_if<int>(&value)) {
      values[key] = {{"int", *number}};
    } else if (const float* real = std::get_if<float>(&value)) {
      values[key] = {{"float", static_cast<double>(*real)}};
    } else {
      values[key] = {{"text", std::get<std::string>(value)}};
    }
  }
  // Text values are the user's own; invalid UTF-8 is replaced rather than failing the whole save.
  const std::string content = nlohmann::json{{"format", FILE_FORMAT}, {"values", values}}.dump(
                                  1, ' ', false, nlohmann::json::error_handler_t::replace) +
                              "\n";

  return mMedium->write(content);
}

}  // namespace rummy::platform

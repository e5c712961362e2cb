/*
 * Turns the settings map into JSON text and back. Parsing first checks the outer document and
 * gives up on a wrong shape or format, then reads entry by entry, so that a bad value costs only
 * its own key. Formatting writes the type names that the reader checks, so both must change
 * together.
 */
#include "platform/store/SettingsFile.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace rummy::platform {

namespace {

constexpr int FILE_FORMAT = 1;

// An entry is an object with exactly one member, keyed by its type: {"int": 5} gives int 5, while
// {"int": 5.5} and {"int": 3000000000} give nothing.
std::optional<SettingsValue> readValue(const nlohmann::json& typed) {
  if (!typed.is_object() || typed.size() != 1) return std::nullopt;
  auto only = typed.begin();
  const std::string& type = only.key();
  const nlohmann::json& value = only.value();
  if (type == "int" && value.is_number_integer() && value >= std::numeric_limits<int>::min() &&
      value <= std::numeric_limits<int>::max()) {
    return value.get<int>();
  }
  if (type == "float" && value.is_number()) {
    double number = value.get<double>();
    // Checked while still a double, because converting a value beyond float's range is undefined:
    // 1e39 is refused. A whole number such as 2 passes as 2.0f.
    if (std::isfinite(number) && std::fabs(number) <= std::numeric_limits<float>::max()) {
      return static_cast<float>(number);
    }
    return std::nullopt;
  }
  if (type == "text" && value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

}  // namespace

// `error` is not cleared here, so the caller must pass it in empty to tell a full read from a
// partial one.
std::optional<SettingsValues> parseSettingsFile(std::string_view text, std::string& error) {
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("values") ||
      !document["values"].is_object()) {
    error = "is not a valid settings file";
    return std::nullopt;
  }
  if (!document.contains("format") || document["format"] != FILE_FORMAT) {
    error = "has an unknown format version";
    return std::nullopt;
  }
  SettingsValues values;
  std::string badKeys;
  for (const auto& [key, typed] : document["values"].items()) {
    if (auto value = readValue(typed)) {
      values[key] = std::move(*value);
    } else {
      badKeys += (badKeys.empty() ? "" : ", ") + key;
    }
  }
  if (!badKeys.empty()) error = "holds unreadable values for: " + badKeys;
  return values;
}

std::string formatSettingsFile(const SettingsValues& values) {
  // Starts as an empty object, not null, because the reader demands an object even for an empty
  // store.
  nlohmann::json entries = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    if (const int* number = std::get_if<int>(&value)) {
      entries[key] = {{"int", *number}};
    } else if (const float* real = std::get_if<float>(&value)) {
      entries[key] = {{"float", static_cast<double>(*real)}};
    } else {
      entries[key] = {{"text", std::get<std::string>(value)}};
    }
  }
  // Text values are the user's own; invalid UTF-8 is replaced rather than failing the whole save.
  return nlohmann::json{{"format", FILE_FORMAT}, {"values", entries}}.dump(
             1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "\n";
}

}  // namespace rummy::platform

#pragma once
// The settings file's text: {"format": 1, "values": {"key": {"int"|"float"|"text": value}, ...}}.
// Each value names its type so that a float stored as 2.0 never comes back as an int. Pure: no I/O, so the
// reader can be checked on any bytes.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rummy::platform {

using SettingsValue = std::variant<int, float, std::string>;
using SettingsValues = std::map<std::string, SettingsValue, std::less<>>;

// Nothing, and `error` says why (a phrase that follows the file's name), when `text` is not a settings
// file of a known format. Otherwise the values that read well; `error` is set too when some entries did
// not, so that the caller can keep the good ones and still set the file aside.
std::optional<SettingsValues> parseSettingsFile(std::string_view text, std::string& error);

// The text `parseSettingsFile` reads back to the same values (text values that are not valid UTF-8 have
// their bad bytes replaced).
std::string formatSettingsFile(const SettingsValues& values);

}  // namespace rummy::platform

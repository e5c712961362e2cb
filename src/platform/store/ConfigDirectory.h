#pragma once
// Where the game keeps its settings: the `--config-dir` flag, else $RUMMY_CONFIG_DIR, else
// $XDG_CONFIG_HOME/rummy (only when absolute, as the XDG base directory rules say), else ~/.config/rummy.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace rummy::platform {

// Returns the value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> processEnvironment(const char* name);

// `flagValue` is the `--config-dir` value when given. Empty values count as unset. Nothing comes back only
// when no home folder can be found either.
std::optional<std::filesystem::path> resolveConfigDirectory(
    const std::optional<std::string>& flagValue, const EnvironmentLookup& environment = processEnvironment);

// Where the game keeps what it can make again (pictures painted by an earlier run): $RUMMY_CACHE_DIR, else
// $XDG_CACHE_HOME/rummy (only when absolute), else ~/.cache/rummy; nothing without a home folder.
std::optional<std::filesystem::path> resolveCacheDirectory(
    const EnvironmentLookup& environment = processEnvironment);

}  // namespace rummy::platform

/*
 * Picks the settings and cache folders from a flag, environment variables and the home folder; it
 * only builds paths and neither creates nor checks them. Both resolvers end in userFolder, and
 * variables are read through the lookup they are given.
 */
#include "platform/store/ConfigDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace rummy::platform {

namespace {

constexpr const char* APP_FOLDER = "rummy";

// A variable set to nothing falls through to the next source instead of giving an empty path.
std::optional<std::string> nonEmpty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<std::filesystem::path> homeFolder(const EnvironmentLookup& environment) {
  if (auto home = nonEmpty(environment("HOME"))) return std::filesystem::path(*home);
  // No HOME (a service or a stripped environment): the account database still knows it.
  if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir) {
    // Copied into a path at once, since later account lookups may overwrite what getpwuid
    // returned.
    return std::filesystem::path(account->pw_dir);
  }
  return std::nullopt;
}

// The game's own variable, else the XDG base folder (only when absolute), else that folder in the home.
std::optional<std::filesystem::path> userFolder(const EnvironmentLookup& environment, const char* ownVariable,
                                                const char* xdgVariable, const char* homeSubfolder) {
  // Used as it stands, even when relative: RUMMY_CACHE_DIR=/tmp/r gives /tmp/r, while
  // XDG_CACHE_HOME=/tmp/r gives /tmp/r/rummy.
  if (auto configured = nonEmpty(environment(ownVariable))) return std::filesystem::path(*configured);
  if (auto xdg = nonEmpty(environment(xdgVariable))) {
    std::filesystem::path base(*xdg);
    if (base.is_absolute()) return base / APP_FOLDER;
  }
  if (auto home = homeFolder(environment)) return *home / homeSubfolder / APP_FOLDER;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // A std::string cannot be built from a null pointer.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> resolveConfigDirectory(const std::optional<std::string>& flagValue,
                                                            const EnvironmentLookup& environment) {
  if (auto flag = nonEmpty(flagValue)) return std::filesystem::path(*flag);
  return userFolder(environment, "RUMMY_CONFIG_DIR", "XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> resolveCacheDirectory(const EnvironmentLookup& environment) {
  return userFolder(environment, "RUMMY_CACHE_DIR", "XDG_CACHE_HOME", ".cache");
}

}  // namespace rummy::platform

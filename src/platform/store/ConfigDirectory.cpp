#include "platform/store/ConfigDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace rummy::platform {

namespace {

constexpr const char* APP_FOLDER = "rummy";

std::optional<std::string> nonEmpty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<std::filesystem::path> homeFolder(const EnvironmentLookup& environment) {
  if (auto home = nonEmpty(environment("HOME"))) return std::filesystem::path(*home);
  // No HOME (a service or a stripped environment): the account database still knows it.
  if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir) {
    return std::filesystem::path(account->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> resolveConfigDirectory(const std::optional<std::string>& flagValue,
                                                            const EnvironmentLookup& environment) {
  if (auto flag = nonEmpty(flagValue)) return std::filesystem::path(*flag);
  if (auto configured = nonEmpty(environment("RUMMY_CONFIG_DIR"))) return std::filesystem::path(*configured);
  if (auto xdg = nonEmpty(environment("XDG_CONFIG_HOME"))) {
    std::filesystem::path base(*xdg);
    if (base.is_absolute()) return base / APP_FOLDER;
  }
  if (auto home = homeFolder(environment)) return *home / ".config" / APP_FOLDER;
  return std::nullopt;
}

}  // namespace rummy::platform

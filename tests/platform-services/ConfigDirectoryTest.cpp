/*
 * Checks the order in which sources decide the config and cache folders. The resolver gets its
 * environment through a lookup function, so the tests feed it small maps and never touch the real
 * variables. An explicit folder is used as it stands, while the XDG and home folders get the
 * program's own subfolder added.
 */
#include "platform/store/ConfigDirectory.h"

#include <gtest/gtest.h>

#include <map>

namespace rummy::platform {
namespace {

TEST(ConfigDirectory, FlagThenEnvironmentThenXdgThenHome) {
  using Environment = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    // Empty optional and empty text are separate inputs here, and both must count as no flag.
    std::optional<std::string> flag;
    Environment environment;
    std::string expected;
  };
  // Most rows also set a source of lower rank, so a wrong order would show up as another path. For
  // example, "/xdg" beats "/home/u" and gives "/xdg/rummy", but the relative "rel" is skipped and
  // the result is "/home/u/.config/rummy".
  const std::vector<Case> cases = {
      {"flag wins",
       "/flag/dir",
       {{"RUMMY_CONFIG_DIR", "/env/dir"}, {"XDG_CONFIG_HOME", "/xdg"}},
       "/flag/dir"},
      {"empty flag is unset", "", {{"RUMMY_CONFIG_DIR", "/env/dir"}}, "/env/dir"},
      {"environment next", std::nullopt, {{"RUMMY_CONFIG_DIR", "/env/dir"}, {"HOME", "/home/u"}}, "/env/dir"},
      {"xdg folder", std::nullopt, {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/rummy"},
      {"empty variables are unset",
       std::nullopt,
       {{"RUMMY_CONFIG_DIR", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.config/rummy"},
      {"relative xdg is ignored",
       std::nullopt,
       {{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/home/u"}},
       "/home/u/.config/rummy"},
      {"home fallback", std::nullopt, {{"HOME", "/home/u"}}, "/home/u/.config/rummy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tells a variable that isn't set (no value) from one set to empty text, as the "empty
    // variables are unset" row needs.
    auto lookup = [&](const char* name) -> std::optional<std::string> {
      auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    auto folder = resolveConfigDirectory(c.flag, lookup);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, std::filesystem::path(c.expected));
  }
}

// With no variable at all, the folder must come from the system's account entry. That path differs
// between machines, so only its shape is checked: absolute and ending in ".config/rummy".
TEST(ConfigDirectory, WithoutHomeTheAccountsFolderIsUsed) {
  auto folder =
      resolveConfigDirectory(std::nullopt, [](const char*) { return std::optional<std::string>(); });
  ASSERT_TRUE(folder.has_value());  // every account on this machine has a home folder entry
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), "rummy");
  EXPECT_EQ(folder->parent_path().filename(), ".config");
}

TEST(ConfigDirectory, TheCacheFolderFollowsTheSameOrderUnderItsOwnNames) {
  using Environment = std::map<std::string, std::string>;
  // The config variables in the first two rows are decoys: "/cfg" must not leak into the cache
  // folder. There is no flag for the cache, so the order starts with the environment.
  const std::vector<std::pair<Environment, std::string>> cases = {
      {{{"RUMMY_CACHE_DIR", "/env/cache"}, {"XDG_CACHE_HOME", "/xdg"}, {"RUMMY_CONFIG_DIR", "/cfg"}},
       "/env/cache"},
      {{{"XDG_CACHE_HOME", "/xdg"}, {"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}}, "/xdg/rummy"},
      {{{"XDG_CACHE_HOME", "rel"}, {"HOME", "/home/u"}}, "/home/u/.cache/rummy"},
  };
  for (const auto& [environment, expected] : cases) {
    auto lookup = [&](const char* name) -> std::optional<std::string> {
      auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(resolveCacheDirectory(lookup), std::filesystem::path(expected)) << expected;
  }
}

}  // namespace
}  // namespace rummy::platform

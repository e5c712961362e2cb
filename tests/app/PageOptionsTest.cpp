// The page's address read as the desktop's command line: good values start the table they name, a bad
// value is ignored with a warning that names it, and the rest still applies.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/PageOptions.h"
#include "profile/Constants.h"

namespace rummy::app {
namespace {

// The map stands in for the page's address. An absent key gives nullopt, which stays distinct from
// a key with empty text such as seats="". The std::less<> comparator lets find take the
// string_view as it is. The lambda refers to the caller's map, so it must not be called after that
// map is gone.
PageOptionsRead readQuery(const std::map<std::string, std::string, std::less<>>& query) {
  return readPageOptions([&query](std::string_view name) -> std::optional<std::string> {
    auto found = query.find(name);
    if (found == query.end()) return std::nullopt;
    return found->second;
  });
}

TEST(PageOptions, NoQueryIsTheTitleScreenAtRealTime) {
  const PageOptionsRead read = readQuery({});
  EXPECT_EQ(read.options.gameMode, Constants::OFFLINE);
  EXPECT_FALSE(read.options.seats);
  // A code compares with text and also converts to bool, so this asks whether one was given at
  // all.
  EXPECT_FALSE(read.options.roomCode);
  EXPECT_EQ(read.options.timeScale, 1);
  EXPECT_FALSE(read.options.roundLog);
  EXPECT_FALSE(read.options.seed);
  EXPECT_TRUE(read.options.ads);
  EXPECT_TRUE(read.warnings.empty());
}

TEST(PageOptions, GoodValuesStartTheTableTheyName) {
  const PageOptionsRead joiner = readQuery({{"mode", "private"},
                                            {"seats", "2"},
                                            {"room", "12345"},
                                            {"timescale", "2.5"},
                                            {"roundlog", "1"},
                                            {"ads", "off"},
                                            {"seed", "18446744073709551615"}});
  EXPECT_TRUE(joiner.warnings.empty());
  EXPECT_EQ(joiner.options.gameMode, Constants::PRIVATE_TABLE);
  EXPECT_EQ(joiner.options.seats, 2);
  EXPECT_EQ(joiner.options.roomCode, "12345");
  // 2.5 has an exact binary form, so plain equality holds here without a tolerance.
  EXPECT_EQ(joiner.options.timeScale, 2.5);
  EXPECT_TRUE(joiner.options.roundLog);
  EXPECT_FALSE(joiner.options.ads);
  // This is 2^64 - 1, the largest unsigned 64-bit value; reading the seed as a signed number or
  // through a double would lose it.
  EXPECT_EQ(joiner.options.seed, 18446744073709551615u);

  // A table without a room code is valid and must give no warning.
  const PageOptionsRead random = readQuery({{"mode", "online"}, {"seats", "4"}});
  EXPECT_TRUE(random.warnings.empty());
  EXPECT_EQ(random.options.gameMode, Constants::MULTIPLAYER);
  EXPECT_EQ(random.options.seats, 4);
  EXPECT_FALSE(random.options.roomCode);
}

TEST(PageOptions, BadValuesAreIgnoredEachWithAWarningThatNamesIt) {
  struct Case {
    std::map<std::string, std::string, std::less<>> query;
    // Key and quoted value are matched together, so a warning about another key with the same
    // value does not pass.
    std::string named;  // what the one warning quotes
  };
  // Several cases sit just past an accepted value: seats 5 beside 4, a four-digit room beside five
  // digits, and a seed of 2^64 beside 2^64 - 1. 1e400 is well formed but overflows a double.
  const Case cases[] = {
      {{{"mode", "ranked"}}, "mode=\"ranked\""},
      {{{"mode", "online"}, {"seats", "5"}}, "seats=\"5\""},
      {{{"mode", "online"}, {"seats", "1"}}, "seats=\"1\""},
      {{{"mode", "online"}, {"seats", "2x"}}, "seats=\"2x\""},
      {{{"mode", "online"}, {"seats", ""}}, "seats=\"\""},
      {{{"seats", "3"}}, "seats=\"3\""},  // no table to seat
      {{{"mode", "private"}, {"room", "1234"}}, "room=\"1234\""},
      {{{"mode", "private"}, {"room", "12a45"}}, "room=\"12a45\""},
      {{{"mode", "online"}, {"room", "12345"}}, "room=\"12345\""},  // a code only at a private table
      {{{"timescale", "0"}}, "timescale=\"0\""},
      {{{"timescale", "-2"}}, "timescale=\"-2\""},
      {{{"timescale", "1e400"}}, "timescale=\"1e400\""},
      {{{"timescale", "nan"}}, "timescale=\"nan\""},
      {{{"timescale", "101"}}, "timescale=\"101\""},
      {{{"timescale", "2..5"}}, "timescale=\"2..5\""},
      {{{"roundlog", "yes"}}, "roundlog=\"yes\""},
      {{{"ads", "no"}}, "ads=\"no\""},
      {{{"seed", "-1"}}, "seed=\"-1\""},
      {{{"seed", "18446744073709551616"}}, "seed=\"18446744073709551616\""},
      {{{"seed", "7x"}}, "seed=\"7x\""},
  };
  for (const Case& c : cases) {
    const PageOptionsRead read = readQuery(c.query);
    // Exactly one: a good mode next to the bad value must not add a second. It asserts because the
    // next line indexes the first warning.
    ASSERT_EQ(read.warnings.size(), 1u) << c.named;
    EXPECT_NE(read.warnings[0].find(c.named), std::string::npos) << read.warnings[0];
    // These defaults hold for every case, as none carries a good value for them. The game mode is
    // left out because some cases set a valid one.
    EXPECT_EQ(read.options.timeScale, 1) << c.named;
    EXPECT_FALSE(read.options.roomCode) << c.named;
    EXPECT_FALSE(read.options.roundLog) << c.named;
    EXPECT_TRUE(read.options.ads) << c.named;
    EXPECT_FALSE(read.options.seed) << c.named;
  }
  // The others still apply: a bad seat count leaves the private table with the default size.
  const PageOptionsRead mixed = readQuery({{"mode", "private"}, {"seats", "9"}, {"room", "54321"}});
  ASSERT_EQ(mixed.warnings.size(), 1u);
  EXPECT_EQ(mixed.options.gameMode, Constants::PRIVATE_TABLE);
  EXPECT_FALSE(mixed.options.seats);
  EXPECT_EQ(mixed.options.roomCode, "54321");
}

}  // namespace
}  // namespace rummy::app

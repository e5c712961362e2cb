// Reading the stored balance and cutting display names.

#include <gtest/gtest.h>

#include "profile/ChipBalance.h"
#include "profile/DisplayName.h"

namespace rummy {
namespace {

TEST(ChipBalance, ParsesDecimalsWithinTheBalanceRangeAndReadsAnythingElseAsZero) {
  struct Case {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"5000", 5000},
      {"79", 79},
      {" 80\n", 80},
      {"-120", -120},
      {"+42", 42},
      {"1000000000000000", 1'000'000'000'000'000},  // the largest balance kept
      {"-1000000000000000", -1'000'000'000'000'000},
      {"1000000000000001", 0},  // beyond what the game server keeps too
      {"9223372036854775807", 0},
      {"9223372036854775808", 0},
      {"", 0},
      {"12abc", 0},
      {"abc", 0},
      {"1 2", 0},
      {"0x10", 0},
      {"-", 0},
      {"4.5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ChipBalance::parse(c.text), c.value) << '"' << c.text << '"';
}

TEST(DisplayName, CutsLongNamesByCharactersAndNamesAnEmptyLocalSeat) {
  EXPECT_EQ(DisplayName::cut("Gerald"), "Gerald");
  EXPECT_EQ(DisplayName::cut("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO");  // 15: whole
  EXPECT_EQ(DisplayName::cut("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMN...");
  // Sixteen two-byte letters: cut after fourteen letters, never inside one.
  std::string umlauts;
  for (int i = 0; i < 16; ++i) umlauts += "\xc3\xa9";
  EXPECT_EQ(DisplayName::cut(umlauts), umlauts.substr(0, 28) + "...");
  EXPECT_EQ(DisplayName::local(""), "YOU");
  EXPECT_EQ(DisplayName::local("Emma"), "Emma");
  EXPECT_EQ(DisplayName::local("Maximilianus Augustus"), "Maximilianus A...");
}

}  // namespace
}  // namespace rummy

// Reading the stored balance, cutting display names and a guest's own profile.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <unistd.h>

#include "platform/store/SettingsStore.h"
#include "profile/ChipBalance.h"
#include "profile/Constants.h"
#include "profile/DisplayName.h"
#include "profile/GuestProfile.h"

namespace rummy {
namespace {

// Surrounding white space and a sign are accepted. A value out of range becomes 0 and is not
// clamped to the limit, so a result of 0 does not tell bad text from a stored zero.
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
  // One letter over the limit of 15 costs two: fourteen are kept and the dots follow.
  EXPECT_EQ(DisplayName::cut("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMN...");
  // Sixteen two-byte letters: cut after fourteen letters, never inside one.
  std::string umlauts;
  // Each pair of bytes is one UTF-8 letter, so the text has 32 bytes but 16 letters, and fourteen
  // letters end at byte 28.
  for (int i = 0; i < 16; ++i) umlauts += "\xc3\xa9";
  EXPECT_EQ(DisplayName::cut(umlauts), umlauts.substr(0, 28) + "...");
  EXPECT_EQ(DisplayName::local(""), "YOU");
  EXPECT_EQ(DisplayName::local("Emma"), "Emma");
  EXPECT_EQ(DisplayName::local("Maximilianus Augustus"), "Maximilianus A...");
}

TEST(GuestProfile, ANewDeviceGetsANameAndAPictureOfItsOwnOnceAndKeepsThem) {
  // The accepted numbers run from 1000 to 9999; a leading zero, a fifth digit or a second space is
  // refused below.
  for (const char* text : {"Guest 1000", "Guest 4821", "Guest 9999"})
    EXPECT_TRUE(GuestProfile::isGuestName(text));
  for (const char* text :
       {"", "Grace", "Guest ", "Guest 0123", "Guest 12345", "Guest 12a4", "guest 4821", "Guest  482"})
    EXPECT_FALSE(GuestProfile::isGuestName(text)) << text;

  // The process id keeps simultaneous runs apart, and the removal clears what an earlier run with
  // the same id left.
  const auto folder = std::filesystem::temp_directory_path() / ("rummy-guest-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::mt19937 random(7);
  std::string name;
  int picture = -1;
  {
    platform::SettingsStore store(folder);
    GuestProfile::ensure(store, random);
    name = store.getText(GuestProfile::NAME_KEY);
    // The fallback of -1 makes a missing picture fail the range check.
    picture = store.getInt(GuestProfile::PICTURE_KEY, -1);
    EXPECT_TRUE(GuestProfile::isGuestName(name)) << name;
    EXPECT_GE(picture, 0);
    EXPECT_LT(picture, static_cast<int>(Constants::PROFILE_TO_AVATAR_MAP.size()));
    // The generator has moved on since the first call, so drawing again would very likely show as
    // another name.
    GuestProfile::ensure(store, random);
    EXPECT_EQ(GuestProfile::name(store), name);
  }
  // Saved at once: the next start reads both back.
  platform::SettingsStore again(folder);
  EXPECT_EQ(GuestProfile::name(again), name);
  EXPECT_EQ(again.getInt(GuestProfile::PICTURE_KEY, -1), picture);

  // Text that is not a guest name (a hand-edited file) is replaced; a picked picture stays.
  again.setText(GuestProfile::NAME_KEY, "Grace");
  again.setInt(GuestProfile::PICTURE_KEY, 4);
  // Nothing here calls save, so the fresh store below sees the new name only if ensure wrote it to
  // disk.
  GuestProfile::ensure(again, random);
  const platform::SettingsStore reread(folder);
  EXPECT_TRUE(GuestProfile::isGuestName(reread.getText(GuestProfile::NAME_KEY)));
  EXPECT_EQ(reread.getInt(GuestProfile::PICTURE_KEY, -1), 4);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rummy

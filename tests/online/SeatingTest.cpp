// Seating and room names: every peer numbers the seats alike and sees itself in seat 1; computer seats
// follow the users and wear the fetched profiles or fallbacks; private codes are five digits.

#include "online/Seating.h"

#include <gtest/gtest.h>

#include <chrono>

#include "online/OnlineTexts.h"
#include "online/RoomNames.h"

namespace rummy::online {
namespace {

// Checks how a room's users and the computer players are seated, and how rooms, private codes and
// invitations are worded. The seating tests build a room as one peer sees it, pass it to seatUsers
// with a profile list and a seeded generator, and compare the seats that come back. The naming and
// text tests need no room and compare plain strings and numbers.
std::vector<platform::RoomUser> room(const std::vector<int>& actors, int local) {
  std::vector<platform::RoomUser> users;
  for (int actor : actors) users.push_back({actor, "user" + std::to_string(actor), actor == local, {}});
  return users;
}

// The part of a seat that must match exactly; the defaulted comparison lets a whole table be
// checked in one expectation. Names and pictures are checked separately.
struct SeatLine {
  int mID, mSeatID, actor;
  bool ai;
  bool operator==(const SeatLine&) const = default;
};

std::vector<SeatLine> lines(const std::vector<OnlineSeat>& seats) {
  std::vector<SeatLine> out;
  for (const auto& s : seats) out.push_back({s.mID, s.mSeatID, s.actorNumber, s.mIsAI});
  return out;
}

TEST(Seating, EveryPeerNumbersTheSeatsAlikeAndSitsItselfFirst) {
  std::mt19937 random(1);
  std::vector<SeatProfile> profiles{{"A", "a.png", ""}, {"B", "", ""}};
  // Room numbers 2 and 5: a user joined and left before the start. Ranks 1 and 2, computers 3 and 4.
  const auto onTwo = seatUsers(room({5, 2}, 2), 4, profiles, random);
  // The users come in the opposite order here, so numbering by arrival instead of by room number
  // would give the two peers different mIDs.
  const auto onFive = seatUsers(room({2, 5}, 5), 4, profiles, random);
  EXPECT_EQ(lines(onTwo),
            (std::vector<SeatLine>{{1, 1, 2, false}, {2, 2, 5, false}, {3, 3, 0, true}, {4, 4, 0, true}}));
  // mID is the same on both peers, while mSeatID counts on from the local seat and wraps: for
  // local mID 2 of 4, mID 1 gets (1 - 2 + 4) % 4 + 1 = 4.
  EXPECT_EQ(lines(onFive),
            (std::vector<SeatLine>{{2, 1, 5, false}, {3, 2, 0, true}, {4, 3, 0, true}, {1, 4, 2, false}}));
  EXPECT_TRUE(onFive[0].isLocal);
  EXPECT_EQ(onTwo[2].mName, "A");
  EXPECT_EQ(onTwo[2].mAvatarUrl, "a.png");
  // Index 2 is mID 4 here but mID 3 in onTwo, hence the second profile: profiles follow mID, not
  // the place on screen.
  EXPECT_EQ(onFive[2].mName, "B");
}

TEST(Seating, MissingProfilesAreFilledWithStockNamesButNeverTheFirst) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<SeatProfile> profiles;
    if (trial % 2) profiles.push_back({"Fetched", "", ""});
    const auto seats = seatUsers(room({1}, 1), 4, profiles, random);
    ASSERT_EQ(seats.size(), 4u);
    // seatUsers grows the caller's list to one profile per computer seat, 4 - 1 = 3, whether it
    // started with none or one.
    ASSERT_EQ(profiles.size(), 3u);
    for (int k = 1; k < 4; ++k) {
      EXPECT_TRUE(seats[static_cast<std::size_t>(k)].mIsAI);
      EXPECT_NE(seats[static_cast<std::size_t>(k)].mName, "Grace");
      EXPECT_FALSE(seats[static_cast<std::size_t>(k)].mName.empty());
    }
    if (trial % 2) {
      EXPECT_EQ(seats[1].mName, "Fetched");
    }
  }
}

TEST(RoomNames, RandomRoomsAreNamedByFileTimeAndPrivateCodesHaveFiveDigits) {
  EXPECT_EQ(fileTime(std::chrono::system_clock::time_point{}), 116444736000000000ull);
  // File time runs in steps of 100 nanoseconds, so one second adds 10,000,000 to the epoch's
  // value.
  EXPECT_EQ(randomRoomName(std::chrono::system_clock::time_point{} + std::chrono::seconds(1)),
            "CBRoom116444736010000000");
  std::mt19937 random(9);
  // Both start outside the five-digit range, so the first code drawn replaces them.
  int lowest = 100000, highest = 0;
  for (int k = 0; k < 20000; ++k) {
    const std::string code = drawPrivateRoomCode(random);
    ASSERT_TRUE(isRoomCode(code)) << code;
    lowest = std::min(lowest, std::stoi(code));
    highest = std::max(highest, std::stoi(code));
  }
  EXPECT_GE(lowest, 10001);
  EXPECT_LE(highest, 99998);
  // The last three are five characters long, so checking the length alone would let them through.
  for (const char* typed : {"", "1234", "123456", "12a45", " 1234", "-1234", "1234\n"})
    EXPECT_FALSE(isRoomCode(typed)) << typed;
}

TEST(OnlineTexts, TheShareTextCarriesTheCodeAndTheStoreLink) {
  EXPECT_EQ(
      shareText("12345", "https://store/app"),
      "Hey let's play Rummy. Please use this code 12345 to play Rummy with me. Tap on 'Play with Friends' "
      "and select 'Join Room' to enter the Room code. \n\nYou can download the app from here:\n"
      "https://store/app");
  EXPECT_EQ(opponentLeftMessage("Emma"), "Emma left table. Game won't be continued further.");
}

TEST(OnlineTexts, AnInvitationToTheGamesOwnPageOpensAtTheTable) {
  struct Case {
    const char* link;
    const char* invitation;
  } cases[] = {
      {"http://127.0.0.1:8080/play/", "http://127.0.0.1:8080/play/?mode=private&room=12345"},
      {"https://rummy.example/games/play/", "https://rummy.example/games/play/?mode=private&room=12345"},
      {"https://store/app", "https://store/app"},
      {"https://rummy.example/play/?ref=share", "https://rummy.example/play/?ref=share"},
      {"https://rummy.example/play", "https://rummy.example/play"},
  };
  // The query is added only where the link ends in "/play/"; a missing final slash or an existing
  // query leaves it as it was.
  for (const Case& c : cases) EXPECT_EQ(invitationLink("12345", c.link), c.invitation) << c.link;
  EXPECT_TRUE(shareText("12345", "http://h/play/").ends_with("\nhttp://h/play/?mode=private&room=12345"));
}

}  // namespace
}  // namespace rummy::online

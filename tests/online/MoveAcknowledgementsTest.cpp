// The master's count of one move's acknowledgements: each user who owes one counts once; anyone else, a
// second one, or one for another seat's move counts for nothing; a departure forgives what was owed.

#include "online/MoveAcknowledgements.h"

#include <gtest/gtest.h>

namespace rummy::online {
namespace {

TEST(MoveAcknowledgements, EachUserWhoOwesOneCountsOnce) {
  MoveAcknowledgements acks;
  EXPECT_FALSE(acks.count(2, 1).empty()) << "no move is awaited";
  acks.open(2, {1, 3});
  const struct {
    int seat;
    int sender;
    bool counts;
  } steps[] = {
      {2, 2, false},  // the mover itself owes nothing
      {3, 1, false},  // another seat's move
      {2, 9, false},  // a user who owes nothing
      {2, 1, true},   // owed
      {2, 1, false},  // once
      {2, 3, true},   // owed
  };
  for (const auto& step : steps) {
    EXPECT_FALSE(acks.complete()) << step.sender;
    EXPECT_EQ(acks.count(step.seat, step.sender).empty(), step.counts)
        << "seat " << step.seat << " from " << step.sender;
  }
  EXPECT_TRUE(acks.complete());
  EXPECT_FALSE(acks.count(2, 3).empty()) << "once";
  EXPECT_EQ(acks.seat(), 2);
  acks.close();
  EXPECT_FALSE(acks.complete());
  EXPECT_FALSE(acks.count(2, 1).empty()) << "a closed move counts nothing more";
}

TEST(MoveAcknowledgements, TheNextMoveReplacesTheOneAwaitedAndADepartureForgivesWhatItOwed) {
  MoveAcknowledgements acks;
  acks.open(1, {2, 3});
  EXPECT_TRUE(acks.count(1, 2).empty());
  acks.open(2, {1, 3});
  EXPECT_FALSE(acks.count(1, 3).empty()) << "an older move's acknowledgement";
  EXPECT_TRUE(acks.count(2, 1).empty());
  acks.forget(3);
  EXPECT_TRUE(acks.complete());
  // Alone with computer seats, nobody owes anything: the move is complete at once.
  acks.open(3, {});
  EXPECT_TRUE(acks.complete());
}

}  // namespace
}  // namespace rummy::online

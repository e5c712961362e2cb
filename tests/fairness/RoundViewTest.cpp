// A seat's view of the round, followed event by event as a device at a server table receives them, is at
// every step what the server's round says that seat knows: the snapshot a returning user is given.

#include <gtest/gtest.h>

#include "RoundPlay.h"
#include "ShortDeckRound.h"
#include "round/RoundView.h"
#include "rules/CardNotation.h"

namespace rummy::round {
namespace {

// Each seat has a view fed only by the events that seat may see. After every command it must equal
// a snapshot taken afresh from the round, so a missed or misapplied event shows at the command
// that caused it.
TEST(RoundView, FollowingTheEventsGivesTheSnapshotAfterEveryCommand) {
  for (int r = 0; r < 200; ++r) {
    RoundPlayOptions options;
    options.seed = 900 + static_cast<std::uint64_t>(r);
    // Seats cycle through 2, 3 and 4, and every seventh round has local seat 0: r = 6 plays seed
    // 906 with two seats and no seat 1 as local.
    options.seats = 2 + r % 3;
    options.localSeat = r % 7 == 6 ? 0 : 1;
    options.mischief = true;
    std::vector<RoundView> views;
    int command = 0;
    options.onCommand = [&](const Round& before, const Round& after, const Command&, const Outcome& outcome) {
      // Views start from the round before the first command. Starting from the round after it
      // would apply that command's events twice.
      if (views.empty())
        for (int seat = 1; seat <= before.seatCount(); ++seat) views.push_back(RoundView::of(before, seat));
      ++command;
      for (int seat = 1; seat <= after.seatCount(); ++seat) {
        RoundView& view = views[static_cast<std::size_t>(seat - 1)];
        for (const SeenEvent& seen : seenBy(seat, outcome.events))
          ASSERT_TRUE(view.apply(seen))
              << "seed " << options.seed << ", command " << command << ", seat " << seat;
        ASSERT_TRUE(RoundView::of(after, seat).valid()) << "seed " << options.seed << ", command " << command;
        ASSERT_TRUE(view == RoundView::of(after, seat))
            << "seed " << options.seed << ", command " << command << ", seat " << seat;
      }
    };
    RoundPlay::play(options);
    // A failed ASSERT leaves only the callback, so the round plays on; this stops the remaining
    // seeds.
    if (HasFatalFailure()) return;
  }
}

TEST(RoundView, RefillsAndHiddenDrawsAreFollowed) {
  std::vector<RoundView> views;
  playShortDeck(shortDeck(3), 12, [&](const Outcome& outcome) {
    if (views.empty()) views = {RoundView(2, 1, {1}, SHORT_DECK), RoundView(2, 2, {1}, SHORT_DECK)};
    for (int seat = 1; seat <= 2; ++seat)
      for (const SeenEvent& seen : seenBy(seat, outcome.events)) EXPECT_TRUE(views[seat - 1].apply(seen));
  });
  // Twelve turns of four-card decks: the deck was refilled, and both seats agree on the table.
  EXPECT_EQ(views[0].openPile(), views[1].openPile());
  EXPECT_EQ(views[0].closedDeckSize(), views[1].closedDeckSize());
  // Seat 1 cannot see the faces of seat 2's draws, yet its count of that hand must stay right.
  EXPECT_EQ(views[0].seatView(2).handSize, 13);
  EXPECT_EQ(views[0].hand().size(), 13u);
}

TEST(RoundView, AnEventThatDoesNotFitIsRefusedAndChangesNothing) {
  RoundView view(2, 1, {1}, 106);
  const Card card = *parseCardNotation("H5", 2);
  const RoundView before = view;
  struct Case {
    const char* what;
    SeenEvent event;
  };
  // The view is new, with empty hands and an empty open pile, so no card can leave them. The
  // others break its bounds: seat 5 and three results at a table of two, or a card without a face
  // entering the viewer's own hand.
  const std::vector<Case> cases{
      {"a discard of a card not held", Event{CardMoved{card, {Zone::Hand, 1}, {Zone::OpenPile, 0}, 0}}},
      {"a card from another seat's empty hand", HiddenCardMoved{{Zone::Hand, 2}, {Zone::OpenPile, 0}, 0}},
      {"a faceless card into this seat's hand", HiddenCardMoved{{Zone::ClosedDeck, 0}, {Zone::Hand, 1}, 0}},
      {"a take from an empty pile", Event{CardMoved{card, {Zone::OpenPile, 0}, {Zone::Hand, 1}, 0}}},
      {"a turn of a fifth seat", Event{TurnChanged{5, 92.0}}},
      {"results for three seats at two", Event{RoundSettled{1, 10, 0, {0, 10, 0}}}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(view.apply(c.event)) << c.what;
    // Refusal must leave no partial change, and since the view is shared by the cases, a leftover
    // would also spoil the next one.
    EXPECT_TRUE(view == before) << c.what;
  }
}

}  // namespace
}  // namespace rummy::round

// Over seeded rounds with misbehaving bots, time-outs, dropped seats and refills: a seat's view shows the
// face of a card only when the card is its own, face up on the table, or came from the open pile.

#include <gtest/gtest.h>

#include "RoundPlay.h"
#include "ShortDeckRound.h"
#include "round/SeatSight.h"
#include "rules/CardNotation.h"

namespace rummy::round {
namespace {

// Judges by where the card lies once the command is over, not by the event's destination, as one
// command may move a card more than once. Seat 1 may see seat 2 take a card from the open pile,
// but not draw one from the closed deck.
bool faceMaySee(int seat, const CardMoved& moved, const Round& after) {
  const std::optional<Place> now = after.places().placeOf(moved.card);
  // A card with no known place counts as not visible, so the test fails rather than passing it
  // over.
  if (!now) return false;
  if ((now->zone == Zone::Hand || now->zone == Zone::ShowCard) && now->seat == seat) return true;
  if (now->zone == Zone::OpenPile || now->zone == Zone::CutJoker) return true;
  // Taken from the open pile, where everyone saw it.
  return moved.from.zone == Zone::OpenPile && now->zone == Zone::Hand;
}

TEST(SeatSight, NoSeatSeesAFaceItMayNot) {
  // Count the hidden events, so the test cannot pass merely because nothing needed hiding.
  int hiddenDraws = 0, hiddenShows = 0;
  for (int r = 0; r < 300; ++r) {
    RoundPlayOptions options;
    options.seed = 500 + static_cast<std::uint64_t>(r);
    options.seats = 2 + r % 3;
    options.mischief = true;
    options.onCommand = [&](const Round&, const Round& after, const Command&, const Outcome& outcome) {
      for (int seat = 1; seat <= after.seatCount(); ++seat) {
        for (const SeenEvent& seen : seenBy(seat, outcome.events)) {
          if (std::holds_alternative<HiddenShowStarted>(seen)) ++hiddenShows;
          if (const auto* hidden = std::get_if<HiddenCardMoved>(&seen))
            hiddenDraws += hidden->from.zone == Zone::ClosedDeck;
          const auto* event = std::get_if<Event>(&seen);
          // What is left here is a hidden form, which carries no whole event to check.
          if (!event) continue;
          if (const auto* moved = std::get_if<CardMoved>(event)) {
            EXPECT_TRUE(faceMaySee(seat, *moved, after))
                << "seed " << options.seed << ": seat " << seat << " saw " << toNotation(moved->card);
            // A face on its way into the closed deck would tell the seat what is to be drawn
            // later.
            EXPECT_NE(moved->to.zone, Zone::ClosedDeck) << "the closed deck's order was shown";
          }
          if (const auto* shown = std::get_if<ShowStarted>(event)) {
            // Only the seat that shows gets this event whole; the hidden form counted above stands
            // in for it elsewhere. Reordering and grouping a hand are likewise seen only by its
            // owner.
            EXPECT_EQ(shown->seat, seat);
          }
          if (const auto* reordered = std::get_if<HandReordered>(event)) {
            EXPECT_EQ(reordered->seat, seat);
          }
          if (const auto* grouped = std::get_if<HandGrouped>(event)) {
            EXPECT_EQ(grouped->seat, seat);
          }
        }
      }
    };
    RoundPlay::play(options);
    // EXPECT failures do not end the test, so this stops after the first bad round instead of
    // repeating the message for later seeds.
    if (HasFailure()) return;
  }
  // The rounds reached the cases the view hides.
  EXPECT_GT(hiddenDraws, 0);
  EXPECT_GT(hiddenShows, 0);
}

TEST(SeatSight, ARefillShowsNoSeatTheNewOrder) {
  int refills = 0;
  playShortDeck(shortDeck(3), 12, [&](const Outcome& outcome) {
    for (int seat = 1; seat <= 2; ++seat)
      for (const SeenEvent& seen : seenBy(seat, outcome.events)) {
        if (const auto* event = std::get_if<Event>(&seen)) {
          if (const auto* moved = std::get_if<CardMoved>(event)) {
            EXPECT_NE(moved->to.zone, Zone::ClosedDeck);
          }
          // Each refill is counted once for each seat that sees it, so two refills at two seats
          // add up to 4.
          refills += std::holds_alternative<DeckRefilled>(*event);
        }
      }
  });
  EXPECT_GE(refills, 2 * 2) << "both seats see at least two refills";
}

TEST(SeatSight, PublicEventsReachEverySeatWhole) {
  // None of these events carries a hidden card, so each seat gets all three, in the same order.
  const std::vector<Event> events{TurnChanged{2, 92.0}, SeatDeclared{2, true, true, 0, {}},
                                  RoundSettled{2, 30, 0, {10, 0, 20}}};
  for (int seat = 1; seat <= 3; ++seat) {
    const std::vector<SeenEvent> seen = seenBy(seat, events);
    ASSERT_EQ(seen.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
      EXPECT_EQ(std::get<Event>(seen[i]).index(), events[i].index());
    // The index comparison above covers only the kind of event; this looks inside one, where the
    // winnings of 30 match the 10 and 20 in the list.
    EXPECT_EQ(std::get<RoundSettled>(std::get<Event>(seen[2])).winnings, 30);
  }
}

}  // namespace
}  // namespace rummy::round

// Each command of the round model, accepted and refused in the cases that matter. A refused command must
// leave the whole round as it was.

#include <gtest/gtest.h>

#include "RoundFixture.h"
#include "round/ComputerSeat.h"
#include "rules/PlayerRules.h"

namespace rummy::round {
namespace {

// Seat 1 holds a whole declaration; nines are wild (the cut is the nine of clubs).
const std::string SHOWER = "H5 H6 H7 H8 S2 S3 S4 C10 D10 S10 C12 D12 H12";
// All from the second pack, so none of them is also in seat 1's or seat 3's hand. A card that
// appears twice in the deck makes the round refuse the deal.
const std::string SEAT2 = "D1:1 D3:1 D5:1 D7:1 D11:1 C1:1 C3:1 C5:1 C7:1 C11:1 S6:1 S8:1 S13:1";
const std::string SEAT3 = "H1 H3 H11 H13 S1 S5 S7 S11 D2 D4 D6 D8 C2";
// Four of these act as jokers in this round: the printed N-5:1 and the three nines.
const std::string SEAT4 = "C4:1 C6:1 C8:1 C13:1 D13:1 S12:1 H2:1 H4:1 N-5:1 H10:1 S9:1 H9:1 D9:1";
constexpr double DEALT_AT = 5.0;

// The order of the deck is fixed. After the hands, S5:1 becomes the open card and C9 the cut
// joker; the closed deck then gives H13:1 first and C5 next, and many tests below count on that.
RoundSetup fourSeats() {
  return RoundSetup{4, 1, deckFor({SHOWER, SEAT2, SEAT3, SEAT4}, "S5:1", "C9", "H13:1 C5"),
                    RoundSetup::TURN_TIME_OUT_SECONDS};
}

// Holds one round and a clock that moves only when it is set. `send` passes `now` to the round as
// the time, so a test changes `now` first and then sends its command.
class RoundTest : public ::testing::Test {
 protected:
  // Replaces any earlier round, so a test can call it again with another setup. A failed ASSERT in
  // here leaves this helper, not the test that called it.
  void startTurns(RoundSetup setup = fourSeats()) {
    round.emplace(std::move(setup));
    ASSERT_TRUE(send(Deal{}).accepted());
    now = DEALT_AT;
    ASSERT_TRUE(send(BeginTurns{1}).accepted());
  }
  // Applies a command; first asks the round whether it would accept it, which must answer as `apply` does
  // and change nothing.
  Outcome send(const Command& command) {
    // The round is compared through its printed form, so a change that `describe` does not print
    // would go unseen.
    const std::string before = describe(*round);
    // Must be asked before `apply`. Once a take has been made, for example, the same take is
    // refused as already drawn, and the two answers could no longer be compared.
    const bool allowed = round->allows(command, now);
    EXPECT_EQ(describe(*round), before) << "asking changed the round";
    Outcome outcome = round->apply(command, now);
    EXPECT_EQ(allowed, outcome.accepted()) << "allows and apply disagree";
    return outcome;
  }
  // Sends a command that must be refused for `why`, and checks that nothing changed.
  void expectRefused(const Command& command, Refusal why) {
    // `send` compares the round before it applies the command, so the effect of a refused `apply`
    // has to be checked here with a picture of its own.
    const std::string before = describe(*round);
    Outcome outcome = send(command);
    // Compared as text so that a failure prints both refusals by name.
    EXPECT_EQ(toString(outcome.refusal), toString(why));
    EXPECT_FALSE(outcome.reason.empty());
    EXPECT_TRUE(outcome.events.empty());
    EXPECT_EQ(describe(*round), before);
  }
  // The local seat takes the closed deck's top card and shows it, then groups its four melds.
  void showAndGroup() {
    // Needs seat 1 in its turn with nothing drawn. H13:1 is the card just taken, so showing it
    // leaves the 13 dealt cards, which the groups of 4 + 3 + 3 + 3 use up.
    ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
    ASSERT_TRUE(send(Show{1, oneCard("H13:1")}).accepted());
    for (const char* group : {"H5 H6 H7 H8", "S2 S3 S4", "C10 D10 S10", "C12 D12 H12"})
      ASSERT_TRUE(send(Group{1, cardsOf(group)}).accepted()) << group;
  }

  // Empty until a test fills it, directly or through `startTurns`; `send` dereferences it without
  // a check.
  std::optional<Round> round;
  double now = 0;
};

// Keeps the order of the events and copies the matches, so the list may outlive the outcome. When
// nothing matches it is empty, which the tests use to show that an event was not raised.
template <class T>
std::vector<T> eventsOf(const Outcome& outcome) {
  std::vector<T> found;
  for (const Event& event : outcome.events)
    if (const T* e = std::get_if<T>(&event)) found.push_back(*e);
  return found;
}

TEST_F(RoundTest, TheDealGivesThirteenCardsInSeatOrderThenTheOpenCardAndTheCutJoker) {
  round.emplace(fourSeats());
  Outcome deal = send(Deal{});
  ASSERT_TRUE(deal.accepted()) << deal.reason;
  const std::vector<CardMoved> moves = eventsOf<CardMoved>(deal);
  // Four seats times 13 cards are moves 0 to 51; move 52 lays the open card and move 53 the cut
  // joker.
  ASSERT_EQ(moves.size(), 54u);
  EXPECT_EQ(moves[0].to, (Place{Zone::Hand, 1}));
  EXPECT_EQ(moves[1].to, (Place{Zone::Hand, 2}));
  // Cards go round the table one at a time, so move 4 starts the second lap: seat 1 again, at
  // index 1 of its hand.
  EXPECT_EQ(moves[4].to, (Place{Zone::Hand, 1}));
  EXPECT_EQ(moves[4].index, 1);
  EXPECT_EQ(moves[52].to, (Place{Zone::OpenPile, 0}));
  EXPECT_EQ(moves[53].to, (Place{Zone::CutJoker, 0}));
  EXPECT_EQ(notationOf(round->hand(1)), SHOWER);
  EXPECT_EQ(notationOf(round->hand(4)), SEAT4);
  // The deck of 106 cards less the 54 moved by the deal.
  EXPECT_EQ(round->places().closedDeck().size(), 52u);
  EXPECT_TRUE(round->isDeckCard(oneCard("H13:1")));
  EXPECT_TRUE(round->isDiscardCard(oneCard("S5:1")));
  EXPECT_TRUE(round->isCutJoker(oneCard("C9")));
  // The cut joker counts as open here although S5:1 lies on top of the pile, so `isOpenCard` asks
  // something wider than `openCard`.
  EXPECT_TRUE(round->isOpenCard(oneCard("C9")));
  EXPECT_TRUE(round->isPlayerCard(oneCard("H5")));
  // H1 is in seat 3's hand: a player card is one held by the local seat, not by just any seat.
  EXPECT_FALSE(round->isPlayerCard(oneCard("H1")));
  // A card is wild by its face: H9:1 shares only the nine with C9, neither the suit nor the pack.
  EXPECT_TRUE(round->cutJoker().isJoker(oneCard("H9:1")));
  // The deal alone starts no turn. The phase stays Dealing until BeginTurns, and still a second
  // Deal is refused.
  EXPECT_EQ(round->phase(), Phase::Dealing);
  EXPECT_TRUE(round->places().consistent());
  expectRefused(Deal{}, Refusal::WrongPhase);
}

TEST(RoundSetupTest, ABadSetupRefusesTheDeal) {
  std::vector<Card> deck = fourSeats().deck;
  std::vector<Card> twice = deck;
  // The size stays right, but one card is there twice and another is gone, so counting the cards
  // would not find this.
  twice[5] = twice[6];
  // One card too few: 4 times 13, the open card and the cut joker need 54.
  std::vector<Card> short52(deck.begin(), deck.begin() + 53);
  // The fields are seats, local seat, deck and turn seconds. Each case spoils one of them: too few
  // seats, too many, a doubled card, a short deck, and a local seat 7 at a table of four.
  const RoundSetup cases[] = {
      {1, 1, deck, 92}, {5, 1, deck, 92}, {4, 1, twice, 92}, {4, 1, short52, 92}, {4, 7, deck, 92},
  };
  for (const RoundSetup& setup : cases) {
    Round round(setup);
    Outcome outcome = round.apply(Deal{}, 0);
    EXPECT_EQ(outcome.refusal, Refusal::BadSetup)
        << setup.seats << " seats, " << setup.deck.size() << " cards";
    EXPECT_FALSE(round.dealt());
    EXPECT_TRUE(round.places().consistent());
  }
}

TEST_F(RoundTest, TheFirstTurnGivesTheLocalSeatADeadlineAndAComputerSeatNone) {
  round.emplace(fourSeats());
  expectRefused(BeginTurns{1}, Refusal::WrongPhase);
  ASSERT_TRUE(send(Deal{}).accepted());
  now = DEALT_AT;
  expectRefused(BeginTurns{7}, Refusal::UnknownSeat);
  Outcome begin = send(BeginTurns{1});
  ASSERT_EQ(eventsOf<TurnChanged>(begin).size(), 1u);
  EXPECT_EQ(eventsOf<TurnChanged>(begin)[0].seat, 1);
  EXPECT_EQ(eventsOf<TurnChanged>(begin)[0].deadline, DEALT_AT + RoundSetup::TURN_TIME_OUT_SECONDS);
  EXPECT_EQ(round->phase(), Phase::Turns);
  ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
  Outcome discard = send(Discard{1, oneCard("H13:1")});
  ASSERT_EQ(eventsOf<TurnChanged>(discard).size(), 1u);
  EXPECT_EQ(eventsOf<TurnChanged>(discard)[0].seat, 2);
  // `fourSeats` names no user seats, so apart from the local seat every seat is a computer's, and
  // its turn is not timed.
  EXPECT_FALSE(eventsOf<TurnChanged>(discard)[0].deadline.has_value());
  EXPECT_FALSE(round->turnDeadline().has_value());
}

TEST_F(RoundTest, OutOfTurnAndOutOfOrderCommandsAreRefused) {
  startTurns();
  const std::vector<Card> hand = round->hand(1);
  std::vector<Card> missing(hand.begin(), hand.end() - 1);
  // Still 13 cards, but one is doubled and another missing. Comparing sizes would catch `missing`
  // and let this one pass.
  std::vector<Card> doubled = hand;
  doubled[0] = doubled[1];
  // Some commands break more than one rule, and the refusal expected shows which check comes
  // first. Seat 9 is unknown before it is out of turn, and Declare{2} is out of turn before it is
  // undrawn.
  const struct {
    Command command;
    Refusal why;
  } cases[] = {
      {TakeDeckTop{2}, Refusal::NotYourTurn},
      {TakeOpenCard{3}, Refusal::NotYourTurn},
      {TakeDeckTop{9}, Refusal::UnknownSeat},
      {Discard{1, oneCard("H5")}, Refusal::NotDrawn},
      {Show{1, oneCard("H5")}, Refusal::NotDrawn},
      {Group{1, cardsOf("H5 H6 H7")}, Refusal::WrongPhase},
      {Declare{2, std::nullopt}, Refusal::NotYourTurn},
      {Declare{1, std::nullopt}, Refusal::NotDrawn},
      {TimeOut{1}, Refusal::NotTimedOut},
      {TimeOut{2}, Refusal::NotYourTurn},
      {Reorder{1, missing}, Refusal::NotAPermutation},
      {Reorder{1, doubled}, Refusal::NotAPermutation},
      {HandToComputer{2}, Refusal::AlreadyComputer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command.index()));
    expectRefused(c.command, c.why);
  }

  Outcome take = send(TakeDeckTop{1});
  ASSERT_TRUE(take.accepted());
  ASSERT_EQ(eventsOf<CardMoved>(take).size(), 1u);
  EXPECT_EQ(eventsOf<CardMoved>(take)[0].to, (Place{Zone::Hand, 1}));
  // Index 13 is the fourteenth slot: a card from the closed deck joins the end of the hand.
  EXPECT_EQ(eventsOf<CardMoved>(take)[0].index, 13);
  EXPECT_TRUE(round->seat(1).drawnThisTurn);
  EXPECT_TRUE(round->isDeckCard(oneCard("C5")));
  expectRefused(TakeDeckTop{1}, Refusal::AlreadyDrawn);
  expectRefused(TakeOpenCard{1}, Refusal::AlreadyDrawn);
  // H1 is in seat 3's hand, and C9 in the next line is the cut joker on the table. Being in the
  // round is not enough; the acting seat must hold the card.
  expectRefused(Discard{1, oneCard("H1")}, Refusal::CardNotHeld);
  expectRefused(Show{1, oneCard("C9")}, Refusal::CardNotHeld);

  Outcome discard = send(Discard{1, oneCard("H5")});
  ASSERT_TRUE(discard.accepted());
  EXPECT_TRUE(round->isDiscardCard(oneCard("H5")));
  EXPECT_FALSE(round->isPlayerCard(oneCard("H5")));
  EXPECT_FALSE(round->seat(1).drawnThisTurn);
  EXPECT_EQ(round->turnSeat(), 2);
  // Had the turn stayed with seat 1, its cleared draw would have let it take again; the discard
  // passes the turn as well.
  expectRefused(TakeDeckTop{1}, Refusal::NotYourTurn);
}

TEST_F(RoundTest, TheOpenCardJoinsTheHandAtItsSlotAndTheCardBeneathBecomesTheOpenCard) {
  startTurns();
  ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
  ASSERT_TRUE(send(Discard{1, oneCard("H13:1")}).accepted());
  Outcome take = send(TakeOpenCard{2, 4});
  ASSERT_TRUE(take.accepted());
  EXPECT_EQ(eventsOf<CardMoved>(take)[0].from, (Place{Zone::OpenPile, 0}));
  // The second field of the command is the slot, so the card lands at index 4 and the later cards
  // move up by one.
  EXPECT_EQ(round->hand(2)[4], oneCard("H13:1"));
  EXPECT_TRUE(round->isDiscardCard(oneCard("S5:1")));
  // A seat may discard the very card it took from the pile. That puts H13:1 back on top, and each
  // following seat can take it in its turn.
  ASSERT_TRUE(send(Discard{2, oneCard("H13:1")}).accepted());
  // A slot past the end puts the card last.
  ASSERT_TRUE(send(TakeOpenCard{3, 40}).accepted());
  EXPECT_EQ(round->hand(3).back(), oneCard("H13:1"));
  ASSERT_TRUE(send(Discard{3, oneCard("H13:1")}).accepted());
  ASSERT_TRUE(send(TakeOpenCard{4, -1}).accepted());
  ASSERT_TRUE(send(Discard{4, oneCard("H13:1")}).accepted());
  // With the open card taken and nothing beneath it, there is nothing to take from the pile.
  ASSERT_TRUE(send(TakeOpenCard{1, 0}).accepted());
  ASSERT_TRUE(send(TakeOpenCard{2}).refusal == Refusal::NotYourTurn);
  ASSERT_TRUE(send(Discard{1, oneCard("H13:1")}).accepted());
  ASSERT_TRUE(send(TakeOpenCard{2}).accepted());
  // Taking H13:1 once more uncovers S5:1, which has been at the bottom of the pile since the deal.
  EXPECT_EQ(round->openCard(), oneCard("S5:1"));
  EXPECT_TRUE(round->places().consistent());
}

TEST_F(RoundTest, AReorderKeepsTheCardsInTheNewOrder) {
  startTurns();
  std::vector<Card> order = round->hand(1);
  std::reverse(order.begin(), order.end());
  Outcome reorder = send(Reorder{1, order});
  ASSERT_TRUE(reorder.accepted());
  EXPECT_EQ(eventsOf<HandReordered>(reorder).size(), 1u);
  EXPECT_EQ(round->hand(1), order);
  // Any seat may lay out its own hand, in or out of its turn.
  std::vector<Card> other = round->hand(3);
  std::swap(other[0], other[12]);
  EXPECT_TRUE(send(Reorder{3, other}).accepted());
}

TEST_F(RoundTest, ACorrectFirstShowWinsAndTheOtherSeatsDeclare) {
  startTurns();
  ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
  Outcome show = send(Show{1, oneCard("H13:1")});
  ASSERT_TRUE(show.accepted());
  EXPECT_EQ(eventsOf<ShowStarted>(show).size(), 1u);
  // The show lays H13:1 aside, which leaves the 13 cards that have to be declared.
  EXPECT_EQ(eventsOf<CardMoved>(show)[0].to, (Place{Zone::ShowCard, 1}));
  EXPECT_TRUE(round->isShowCard(oneCard("H13:1")));
  EXPECT_EQ(round->phase(), Phase::Show);
  // Turn seat 0 means that nobody has the turn. During the show just the seat that showed may
  // group and declare, and the others are still refused with NotYourTurn.
  EXPECT_EQ(round->turnSeat(), 0);
  EXPECT_FALSE(round->turnDeadline().has_value());
  expectRefused(TakeDeckTop{2}, Refusal::WrongPhase);
  expectRefused(Declare{2, std::nullopt}, Refusal::NotYourTurn);
  expectRefused(Group{2, cardsOf("D1:1 D3:1 D5:1")}, Refusal::NotYourTurn);
  // A group needs at least three cards, all of them held and none named twice; the three refusals
  // here break one of these rules each.
  expectRefused(Group{1, cardsOf("H5 H6")}, Refusal::TooFewCards);
  expectRefused(Group{1, cardsOf("H5 H6 H1")}, Refusal::CardNotHeld);
  expectRefused(Group{1, cardsOf("H5 H6 H5")}, Refusal::NotAPermutation);

  for (const char* group : {"H5 H6 H7 H8", "S2 S3 S4", "C10 D10 S10", "C12 D12 H12"})
    ASSERT_TRUE(send(Group{1, cardsOf(group)}).accepted()) << group;
  // Every new group goes to the front of the hand, so the last one made stands first. Groups are
  // numbered from 1 in that order, which makes the first one, with H5, number 4.
  EXPECT_EQ(notationOf(round->hand(1)), "C12 D12 H12 C10 D10 S10 S2 S3 S4 H5 H6 H7 H8");
  EXPECT_EQ(round->groupOf(1, oneCard("H5")), 4);

  Outcome declare = send(Declare{1, std::nullopt});
  ASSERT_EQ(eventsOf<SeatDeclared>(declare).size(), 1u);
  EXPECT_TRUE(eventsOf<SeatDeclared>(declare)[0].correct);
  EXPECT_TRUE(eventsOf<SeatDeclared>(declare)[0].first);
  EXPECT_EQ(round->winner(), 1);
  EXPECT_EQ(round->phase(), Phase::Declarations);
  expectRefused(Declare{1, std::nullopt}, Refusal::AlreadyDeclared);
  // Declared melds must use the whole hand, and these are three of seat 2's thirteen cards.
  expectRefused(Declare{2, std::vector<Meld>{meldOf("D1:1 D3:1 D5:1")}}, Refusal::MeldsNotTheHand);

  int expectedWinnings = 0;
  Outcome last;
  // The round settles inside the last missing declaration, so `last` keeps that outcome for the
  // checks after the loop.
  for (int seat = 2; seat <= 4; ++seat) {
    last = send(ComputerSeat::declaration(*round, seat));
    ASSERT_TRUE(last.accepted()) << last.reason;
    expectedWinnings += round->seat(seat).roundPoints;
  }
  ASSERT_EQ(eventsOf<RoundSettled>(last).size(), 1u);
  const RoundSettled settled = eventsOf<RoundSettled>(last)[0];
  EXPECT_EQ(settled.winner, 1);
  // The winner collects the sum of what the other seats lose.
  EXPECT_EQ(settled.winnings, expectedWinnings);
  EXPECT_GT(settled.winnings, 0);
  // Seats count from 1 and this list from 0, so `points[0]` belongs to seat 1, the winner.
  EXPECT_EQ(settled.points[0], 0);
  EXPECT_EQ(round->phase(), Phase::Settled);
  expectRefused(DropSeat{2}, Refusal::WrongPhase);
  expectRefused(Reorder{1, round->hand(1)}, Refusal::WrongPhase);
}

TEST_F(RoundTest, AWrongFirstShowCostsEightyAndStopsTheRound) {
  startTurns();
  ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
  // Giving up H6 breaks the run H5 to H8 and keeps the stray H13:1 in the hand, with no joker to
  // fill the gap.
  ASSERT_TRUE(send(Show{1, oneCard("H6")}).accepted());
  Outcome declare = send(Declare{1, std::nullopt});
  ASSERT_TRUE(declare.accepted());
  ASSERT_EQ(eventsOf<SeatDeclared>(declare).size(), 1u);
  EXPECT_FALSE(eventsOf<SeatDeclared>(declare)[0].correct);
  EXPECT_EQ(eventsOf<SeatDeclared>(declare)[0].points, PlayerRules::FULL_COUNT);
  EXPECT_TRUE(eventsOf<SeatDropped>(declare).empty());
  ASSERT_EQ(eventsOf<RoundSettled>(declare).size(), 1u);
  // Winner 0 means that nobody won; `wrongShowSeat` names the seat whose show ended the round.
  EXPECT_EQ(eventsOf<RoundSettled>(declare)[0].winner, 0);
  EXPECT_EQ(eventsOf<RoundSettled>(declare)[0].wrongShowSeat, 1);
  EXPECT_EQ(round->phase(), Phase::Settled);
  ASSERT_TRUE(round->settlement());
  EXPECT_EQ(round->settlement()->points, eventsOf<RoundSettled>(declare)[0].points);
}

// Where a wrong first show puts the seat out, the others play on, or the seat left alone wins by default.
TEST_F(RoundTest, AWrongFirstShowThatPutsTheSeatOutPassesTheTurnOrLeavesTheOtherSeatTheWinner) {
  for (const int seats : {4, 2}) {
    RoundSetup setup = fourSeats();
    // The deck is laid out for four hands, so with two seats seat 1 is dealt positions 0, 2, 4 and
    // so on, which are cards of hands 1 and 3 by turns. H6 is at position 4, so seat 1 can show it
    // at either table.
    setup.seats = seats;
    setup.wrongShowPutsOut = true;
    startTurns(std::move(setup));
    ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
    ASSERT_TRUE(send(Show{1, oneCard("H6")}).accepted());
    // Read while the show is still on, because the seat must keep just as many melds when the
    // declaration puts it out.
    const std::vector<Meld> melds = round->groupedMelds(1);
    Outcome declare = send(Declare{1, std::nullopt});
    ASSERT_TRUE(declare.accepted());
    // The events every other peer's round raises when the seat leaves with its melds.
    EXPECT_TRUE(eventsOf<SeatDeclared>(declare).empty());
    ASSERT_EQ(eventsOf<SeatDropped>(declare).size(), 1u);
    EXPECT_TRUE(round->seat(1).dropped);
    EXPECT_FALSE(round->seat(1).declared);
    EXPECT_EQ(round->seat(1).melds.size(), melds.size());
    EXPECT_EQ(round->seat(1).roundPoints, PlayerRules::FULL_COUNT);
    EXPECT_EQ(round->declarations(), 0) << "the next right declaration is the round's first";
    if (seats == 4) {
      EXPECT_TRUE(eventsOf<RoundSettled>(declare).empty());
      ASSERT_EQ(eventsOf<TurnChanged>(declare).size(), 1u);
      EXPECT_EQ(eventsOf<TurnChanged>(declare)[0].seat, 2);
      EXPECT_EQ(round->phase(), Phase::Turns);
      EXPECT_FALSE(round->settlement());
    } else {
      ASSERT_EQ(eventsOf<RoundSettled>(declare).size(), 1u);
      const RoundSettled settled = eventsOf<RoundSettled>(declare)[0];
      EXPECT_EQ(settled.winner, 2);
      // One loser at the full count makes up the whole winnings.
      EXPECT_EQ(settled.winnings, PlayerRules::FULL_COUNT);
      // Stays 0 because the round ended with one seat left in, not by the wrong show itself.
      EXPECT_EQ(settled.wrongShowSeat, 0);
      ASSERT_TRUE(round->settlement());
      EXPECT_EQ(round->settlement()->winnings, settled.winnings);
      EXPECT_EQ(round->settlement()->points, settled.points);
    }
  }
}

TEST_F(RoundTest, AGroupThatLosesACardToANewGroupDissolves) {
  startTurns();
  showAndGroup();
  // Takes one card from each of three groups. All three dissolve and just C10 D10 S10 survives, so
  // with the new one there are two groups.
  ASSERT_TRUE(send(Group{1, cardsOf("H8 S2 H12")}).accepted());
  EXPECT_EQ(round->seat(1).groups.size(), 2u);
  EXPECT_EQ(round->groupOf(1, oneCard("H8")), 1);
  EXPECT_EQ(round->groupOf(1, oneCard("C10")), 2);
  // A card that is held but in no group gives -1.
  EXPECT_EQ(round->groupOf(1, oneCard("H5")), -1);
  EXPECT_EQ(round->groupOf(1, oneCard("S3")), -1);
  // The new group comes first, then the one that survived, then the loose cards in the order they
  // had before.
  EXPECT_EQ(notationOf(round->hand(1)), "H8 S2 H12 C10 D10 S10 C12 D12 S3 S4 H5 H6 H7");
  // Declared without naming melds: the groups, then the cards in no group as one meld.
  Outcome declare = send(Declare{1, std::nullopt});
  EXPECT_EQ(notationOf(eventsOf<SeatDeclared>(declare)[0].melds),
            "[H8 S2 H12][C10 D10 S10][C12 D12 S3 S4 H5 H6 H7]");
  EXPECT_FALSE(eventsOf<SeatDeclared>(declare)[0].correct);
}

TEST_F(RoundTest, AComputerSeatShowsByDeclaringItsWholeHandAndTheUserMustDeclare) {
  // Already whole: the runs D1 to D4 and C5 to C7, three sevens and three jacks, so whatever this
  // seat draws is spare.
  const std::string ready = "D1:1 D2:1 D3:1 D4:1 C5:1 C6:1 C7:1 S7:1 H7:1 D7:1 C11:1 S11:1 H11:1";
  const std::string junk = "D1 S6 C5 H1 D11 S13 C2 H4 D6 S8 C11 H13 D13";
  startTurns(RoundSetup{3, 1, deckFor({SHOWER, ready, junk}, "S5:1", "C9", "H13:1 C3"), 92});
  ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
  ASSERT_TRUE(send(Discard{1, oneCard("H13:1")}).accepted());
  // The king of hearts completes nothing: the computer takes the closed deck's card.
  const Command take = ComputerSeat::chooseTake(*round, 2);
  ASSERT_TRUE(std::holds_alternative<TakeDeckTop>(take));
  ASSERT_TRUE(send(take).accepted());
  const Command finish = ComputerSeat::chooseFinish(*round, 2);
  ASSERT_TRUE(std::holds_alternative<Declare>(finish));
  Outcome declared = send(finish);
  ASSERT_TRUE(declared.accepted()) << declared.reason;
  EXPECT_TRUE(eventsOf<SeatDeclared>(declared)[0].correct);
  EXPECT_EQ(round->winner(), 2);
  EXPECT_EQ(round->phase(), Phase::Declarations);
  // A computer seat declares straight from its turn without showing a card, so the hand still has
  // its thirteen and the one drawn.
  EXPECT_EQ(round->hand(2).size(), 14u);
  // The user's hand is a right declaration too: it loses nothing. The third seat has no run at all.
  Outcome user = send(Declare{1, std::vector<Meld>{meldOf("H5 H6 H7 H8"), meldOf("S2 S3 S4"),
                                                   meldOf("C10 D10 S10"), meldOf("C12 D12 H12")}});
  ASSERT_TRUE(user.accepted()) << user.reason;
  EXPECT_TRUE(eventsOf<SeatDeclared>(user)[0].correct);
  EXPECT_EQ(eventsOf<SeatDeclared>(user)[0].points, 0);
  Outcome third = send(Declare{3, std::nullopt});
  ASSERT_EQ(eventsOf<RoundSettled>(third).size(), 1u);
  EXPECT_EQ(eventsOf<RoundSettled>(third)[0].winner, 2);
  // The user loses nothing, so this is the third seat's loss alone. Its three kings would make a
  // set, but without a run the full count stands.
  EXPECT_EQ(eventsOf<RoundSettled>(third)[0].winnings, PlayerRules::FULL_COUNT);
}

TEST_F(RoundTest, ATimeOutAtTheDeadlineTakesAndDiscardsForTheSeat) {
  startTurns();
  const double deadline = DEALT_AT + RoundSetup::TURN_TIME_OUT_SECONDS;
  now = deadline - 0.01;
  expectRefused(TimeOut{1}, Refusal::NotTimedOut);
  // The deadline itself already counts as run out, while a hundredth of a second earlier was
  // refused.
  now = deadline;
  Outcome timeOut = send(TimeOut{1});
  ASSERT_TRUE(timeOut.accepted()) << timeOut.reason;
  ASSERT_TRUE(std::holds_alternative<TurnTimedOut>(timeOut.events.front()));
  const std::vector<CardMoved> moves = eventsOf<CardMoved>(timeOut);
  // Nothing was drawn yet, so the time-out both takes the top card and discards that same card,
  // which leaves the hand as it was.
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].card, oneCard("H13:1"));
  EXPECT_EQ(moves[0].to, (Place{Zone::Hand, 1}));
  EXPECT_EQ(moves[1].card, oneCard("H13:1"));
  EXPECT_EQ(moves[1].to, (Place{Zone::OpenPile, 0}));
  EXPECT_EQ(round->turnSeat(), 2);
  // A computer seat's turn has no deadline to run out.
  now += 500;
  expectRefused(TimeOut{2}, Refusal::NotTimedOut);
}

TEST_F(RoundTest, ATimeOutAfterTheTakeDiscardsTheLastCardOfTheHand) {
  startTurns();
  ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
  std::vector<Card> order = round->hand(1);
  // Moves H5 from the front to the end, behind the drawn H13:1. This tells the last card of the
  // hand from the last card drawn.
  std::rotate(order.begin(), order.begin() + 1, order.end());
  ASSERT_TRUE(send(Reorder{1, order}).accepted());
  now = *round->turnDeadline();
  Outcome timeOut = send(TimeOut{1});
  ASSERT_TRUE(timeOut.accepted());
  // The take was already made, so the time-out adds just the discard.
  ASSERT_EQ(eventsOf<CardMoved>(timeOut).size(), 1u);
  EXPECT_EQ(eventsOf<CardMoved>(timeOut)[0].card, oneCard("H5"));
  EXPECT_EQ(round->hand(1).size(), 13u);
}

TEST_F(RoundTest, ADroppedSeatIsSkippedAndTheLastSeatInWinsByDefault) {
  startTurns();
  // DropSeat needs no turn and costs the full count, whereas Drop, tested further down, must come
  // in the seat's own turn and costs less.
  Outcome drop = send(DropSeat{3});
  ASSERT_EQ(eventsOf<SeatDropped>(drop).size(), 1u);
  EXPECT_EQ(round->seat(3).roundPoints, PlayerRules::FULL_COUNT);
  expectRefused(DropSeat{3}, Refusal::SeatOut);
  EXPECT_EQ(round->nextSeat(2), 4);
  ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
  ASSERT_TRUE(send(Discard{1, oneCard("H13:1")}).accepted());
  ASSERT_TRUE(send(TakeDeckTop{2}).accepted());
  ASSERT_TRUE(send(Discard{2, oneCard("C5")}).accepted());
  EXPECT_EQ(round->turnSeat(), 4);
  // Dropping the seat whose turn it is passes the turn on.
  Outcome dropTurn = send(DropSeat{4});
  ASSERT_EQ(eventsOf<TurnChanged>(dropTurn).size(), 1u);
  EXPECT_EQ(eventsOf<TurnChanged>(dropTurn)[0].seat, 1);
  // Seat 2 is not in turn, but once it is gone seat 1 is the last one in, so the round settles at
  // once.
  Outcome last = send(DropSeat{2});
  ASSERT_EQ(eventsOf<RoundSettled>(last).size(), 1u);
  EXPECT_EQ(eventsOf<RoundSettled>(last)[0].winner, 1);
  EXPECT_EQ(eventsOf<RoundSettled>(last)[0].winnings, 3 * PlayerRules::FULL_COUNT);
}

TEST_F(RoundTest, ASeatPutOutForAWrongShowKeepsItsMeldsAndTheOthersPlayOn) {
  startTurns();
  ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
  const Card shown = round->hand(1).back();
  ASSERT_TRUE(send(Show{1, shown}).accepted());
  std::vector<Card> hand = round->hand(1);
  // Three and ten cards: exactly the 13 left once the show card is aside.
  const std::vector<Meld> melds{Meld(std::vector<Card>(hand.begin(), hand.begin() + 3)),
                                Meld(std::vector<Card>(hand.begin() + 3, hand.end()))};
  // Melds that are not the hand are refused: a card short, or the show card among them.
  expectRefused(DropSeat{1, std::vector<Meld>{melds[1]}}, Refusal::MeldsNotTheHand);
  std::vector<Card> withShown = hand;
  // The count stays at 13, so the show card among the melds is found by comparing cards and not by
  // their number.
  withShown.back() = shown;
  expectRefused(DropSeat{1, std::vector<Meld>{Meld(withShown)}}, Refusal::MeldsNotTheHand);
  Outcome drop = send(DropSeat{1, melds});
  ASSERT_EQ(eventsOf<SeatDropped>(drop).size(), 1u);
  ASSERT_EQ(eventsOf<TurnChanged>(drop).size(), 1u);
  EXPECT_EQ(eventsOf<TurnChanged>(drop)[0].seat, 2);
  // Putting the seat out ends the show, and play goes back to ordinary turns with seat 2.
  EXPECT_EQ(round->phase(), Phase::Turns);
  EXPECT_EQ(round->seat(1).roundPoints, PlayerRules::FULL_COUNT);
  ASSERT_EQ(round->seat(1).melds.size(), 2u);
  EXPECT_EQ(round->seat(1).melds[1].getAllCards(), melds[1].getAllCards());
  EXPECT_FALSE(round->seat(1).declared);
  EXPECT_EQ(round->declarations(), 0);
}

TEST_F(RoundTest, ASeatHandedToTheComputerHasNoDeadline) {
  startTurns();
  Outcome handed = send(HandToComputer{1});
  ASSERT_EQ(eventsOf<SeatHandedToComputer>(handed).size(), 1u);
  EXPECT_TRUE(round->seat(1).isComputer);
  // The local seat was in the middle of a timed turn; handing it over removes the running deadline
  // too.
  EXPECT_FALSE(round->turnDeadline().has_value());
  expectRefused(HandToComputer{1}, Refusal::AlreadyComputer);
  now += 1000;
  expectRefused(TimeOut{1}, Refusal::NotTimedOut);
}

TEST_F(RoundTest, UserSeatsOfOtherDevicesAreTimedAndAReturningUserGetsAFreshTurn) {
  RoundSetup setup = fourSeats();
  setup.userSeats = {2};
  startTurns(setup);
  EXPECT_FALSE(round->seat(2).isComputer);
  EXPECT_TRUE(round->seat(3).isComputer);
  ASSERT_TRUE(send(TakeDeckTop{1}).accepted());
  Outcome discard = send(Discard{1, oneCard("H13:1")});
  ASSERT_EQ(eventsOf<TurnChanged>(discard).size(), 1u);
  EXPECT_EQ(eventsOf<TurnChanged>(discard)[0].deadline, now + setup.turnSeconds);

  // Away in its turn: the computer plays on with no deadline; back, the turn runs afresh from now.
  expectRefused(HandToUser{2}, Refusal::NotComputer);
  ASSERT_TRUE(send(HandToComputer{2}).accepted());
  // These 40 seconds cost the user nothing, because the new deadline counts from the return and
  // not from when the turn began.
  now += 40;
  Outcome back = send(HandToUser{2});
  ASSERT_EQ(eventsOf<SeatHandedToUser>(back).size(), 1u);
  ASSERT_EQ(eventsOf<TurnChanged>(back).size(), 1u);
  EXPECT_EQ(eventsOf<TurnChanged>(back)[0].seat, 2);
  EXPECT_EQ(round->turnDeadline(), now + setup.turnSeconds);
  expectRefused(HandToUser{2}, Refusal::NotComputer);
  expectRefused(HandToUser{7}, Refusal::UnknownSeat);

  // Back out of its turn: no turn is given.
  expectRefused(HandToComputer{3}, Refusal::AlreadyComputer);
  ASSERT_TRUE(send(HandToUser{3}).accepted());
  EXPECT_FALSE(round->seat(3).isComputer);
  EXPECT_EQ(round->turnSeat(), 2);

  RoundSetup bad = fourSeats();
  // A user seat must exist at the table, and this one has four seats.
  bad.userSeats = {5};
  EXPECT_EQ(Round(bad).apply(Deal{}, 0).refusal, Refusal::BadSetup);
}

TEST_F(RoundTest, ADropBeforeTheFirstTakeCostsTwentyAndLaterFortyAndPassesTheTurn) {
  startTurns();
  expectRefused(Drop{2}, Refusal::NotYourTurn);
  Outcome first = send(Drop{1});
  ASSERT_EQ(eventsOf<SeatDropped>(first).size(), 1u);
  EXPECT_EQ(round->seat(1).roundPoints, Round::FIRST_DROP_POINTS);
  ASSERT_EQ(eventsOf<TurnChanged>(first).size(), 1u);
  EXPECT_EQ(eventsOf<TurnChanged>(first)[0].seat, 2);
  expectRefused(Drop{1}, Refusal::NotYourTurn);

  // Seat 2 takes and discards; in its next turn it has drawn before, so a drop costs forty.
  ASSERT_TRUE(send(TakeDeckTop{2}).accepted());
  // After the take the way out is closed until the seat's next turn.
  expectRefused(Drop{2}, Refusal::AlreadyDrawn);
  ASSERT_TRUE(send(Discard{2, round->hand(2).back()}).accepted());
  // Seats 3 and 4 each take once here, so seat 3's drop below is a later one as well and costs
  // forty.
  for (int seat : {3, 4}) {
    ASSERT_TRUE(send(TakeDeckTop{seat}).accepted());
    ASSERT_TRUE(send(Discard{seat, round->hand(seat).back()}).accepted());
  }
  ASSERT_EQ(round->turnSeat(), 2);
  ASSERT_TRUE(send(Drop{2}).accepted());
  EXPECT_EQ(round->seat(2).roundPoints, Round::MIDDLE_DROP_POINTS);
  EXPECT_EQ(round->turnSeat(), 3);

  // Two seats left: a third drop leaves seat 4 alone, the winner by default of the others' points.
  Outcome last = send(Drop{3});
  ASSERT_EQ(eventsOf<RoundSettled>(last).size(), 1u);
  EXPECT_EQ(eventsOf<RoundSettled>(last)[0].winner, 4);
  // Twenty from seat 1 and forty each from seats 2 and 3 make 100.
  EXPECT_EQ(eventsOf<RoundSettled>(last)[0].winnings,
            Round::FIRST_DROP_POINTS + Round::MIDDLE_DROP_POINTS + Round::MIDDLE_DROP_POINTS);
  expectRefused(Drop{4}, Refusal::WrongPhase);
}

TEST_F(RoundTest, AnEmptyClosedDeckIsRefilledFromThePileUnderTheOpenCard) {
  startTurns();
  bool refilled = false;
  // The deal leaves 52 closed cards and each turn takes one, so the refill comes in the 52nd turn.
  // The limit of 60 just ends the loop if it never does.
  for (int turn = 0; turn < 60 && !refilled; ++turn) {
    const int seat = round->turnSeat();
    Outcome take = send(TakeDeckTop{seat});
    ASSERT_TRUE(take.accepted()) << take.reason;
    const Card taken = eventsOf<CardMoved>(take)[0].card;
    // Counted after the take, so when that take caused a refill the pile has already been turned
    // over.
    const std::size_t pileBefore = round->places().openPile().size();
    // Giving back the card just taken keeps the hands unchanged and lets the pile grow by one card
    // a turn.
    Outcome discard = send(Discard{seat, taken});
    ASSERT_TRUE(discard.accepted());
    // The take of the last closed card turns the pile under the open card into the new closed deck.
    std::vector<DeckRefilled> refills = eventsOf<DeckRefilled>(take);
    if (!refills.empty()) {
      refilled = true;
      // The discard made since then went to the pile, so the closed deck still has the number that
      // the event reported.
      EXPECT_EQ(static_cast<std::size_t>(refills[0].cards), round->places().closedDeck().size());
      EXPECT_EQ(pileBefore, 1u) << "only the open card stays on the pile";
    }
    ASSERT_TRUE(round->places().consistent());
  }
  EXPECT_TRUE(refilled);
  EXPECT_EQ(round->refills(), 1);
}

}  // namespace
}  // namespace rummy::round

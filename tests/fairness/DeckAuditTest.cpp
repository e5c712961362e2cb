// A device checks the dealer's reveal against the commitment and against what its seat saw: honest
// reveals pass for every seat over seeded rounds with refills and shows; a dealer that dealt from another
// order than it committed to, or a wrong salt, is caught.

#include <gtest/gtest.h>

#include <algorithm>

#include "RoundPlay.h"
#include "ShortDeckRound.h"
#include "fairness/DeckAudit.h"
#include "fairness/DeckCommitment.h"

namespace rummy::fairness {
namespace {

using round::Round;
using round::RoundPlay;
using round::RoundPlayOptions;

constexpr const char* SALT = "5f0c1a9e33b2";

// Plays a seeded round dealt from `dealt`, recording each seat's view in an audit committed to `committed`.
std::vector<DeckAudit> playRound(std::uint64_t seed, int seats, const std::vector<Card>& committed,
                                 std::vector<Card>* dealt) {
  std::vector<DeckAudit> audits;
  for (int seat = 1; seat <= seats; ++seat) audits.emplace_back(seats, deckCommitment(committed, SALT));
  RoundPlayOptions options;
  options.seed = seed;
  options.seats = seats;
  options.mischief = true;
  options.onCommand = [&](const Round& before, const Round&, const round::Command&,
                          const round::Outcome& outcome) {
    if (dealt) *dealt = before.setup().deck;
    for (int seat = 1; seat <= seats; ++seat)
      audits[static_cast<std::size_t>(seat - 1)].saw(round::seenBy(seat, outcome.events));
  };
  RoundPlay::play(options);
  return audits;
}

TEST(DeckAudit, HonestRevealsPassForEverySeat) {
  for (int r = 0; r < 120; ++r) {
    const std::uint64_t seed = 2000 + static_cast<std::uint64_t>(r);
    const int seats = 2 + r % 3;
    const std::vector<Card> deck = RoundPlay::shuffledDeck(seed);
    const std::vector<DeckAudit> audits = playRound(seed, seats, deck, nullptr);
    for (int seat = 1; seat <= seats; ++seat)
      ASSERT_EQ(audits[static_cast<std::size_t>(seat - 1)].check(deck, SALT), "")
          << "seed " << seed << ", seat " << seat;
  }
}

// The audits of both seats of a short-deck round, whose closed deck is refilled again and again.
std::vector<DeckAudit> playShortRound(const std::vector<Card>& committed, const std::vector<Card>& dealt) {
  std::vector<DeckAudit> audits(2, DeckAudit(2, deckCommitment(committed, SALT)));
  round::playShortDeck(dealt, 12, [&](const round::Outcome& outcome) {
    for (int seat = 1; seat <= 2; ++seat)
      audits[static_cast<std::size_t>(seat - 1)].saw(round::seenBy(seat, outcome.events));
  });
  return audits;
}

TEST(DeckAudit, RefillsFollowTheRevealedDeck) {
  const std::vector<Card> deck = round::shortDeck(3);
  for (const DeckAudit& audit : playShortRound(deck, deck)) EXPECT_EQ(audit.check(deck, SALT), "");
  // A dealer that refilled in another order than the rules derive from the committed deck: seat 1 never
  // sees seat 2's dealt cards here, so swapping two of them changes nothing it saw but the refill's seed.
  std::vector<Card> other = deck;
  std::swap(other[1], other[3]);
  const std::vector<DeckAudit> audits = playShortRound(other, deck);
  EXPECT_NE(audits[0].check(other, SALT), "");
}

TEST(DeckAudit, CatchesAnotherSeatsDrawSeenOnlyAtItsDiscard) {
  // Seat 2's first draw (position 29) comes off the deck unseen by seat 1, then seat 2 discards it.
  const std::vector<Card> dealt = round::shortDeck(4);
  std::vector<Card> committed = dealt;
  std::swap(committed[29], committed[31]);
  const std::vector<DeckAudit> audits = playShortRound(committed, dealt);
  EXPECT_NE(audits[0].check(committed, SALT), "");
}

TEST(DeckAudit, CatchesADealerThatChangedTheDeck) {
  const std::uint64_t seed = 77;
  std::vector<Card> dealt;
  const std::vector<Card> honest = RoundPlay::shuffledDeck(seed);
  struct Case {
    const char* what;
    std::size_t a, b;        // positions swapped in the committed order
    std::vector<int> seats;  // the seats that saw the card
  };
  // Seat 1 is dealt positions 0, 4, 8, ... at four seats; 52 is the open card, 53 the cut joker.
  const std::vector<Case> cases{{"seat 1's first card", 0, 105, {1}},
                                {"seat 2's first card", 1, 104, {2}},
                                {"the open card", 52, 100, {1, 2, 3, 4}},
                                {"the cut joker", 53, 99, {1, 2, 3, 4}}};
  for (const Case& c : cases) {
    std::vector<Card> committed = honest;
    std::swap(committed[c.a], committed[c.b]);
    const std::vector<DeckAudit> audits = playRound(seed, 4, committed, &dealt);
    ASSERT_EQ(dealt, honest);
    for (int seat : c.seats)
      EXPECT_NE(audits[static_cast<std::size_t>(seat - 1)].check(committed, SALT), "")
          << c.what << ", seat " << seat;
  }
}

TEST(DeckAudit, CatchesAnotherSeatsDealtCardAtItsDeclaration) {
  // A round where seat 2 declares: whether it kept its first card or discarded it, seat 1 sees it again.
  for (std::uint64_t seed = 77; seed < 177; ++seed) {
    bool seat2Declared = false;
    RoundPlayOptions probe;
    probe.seed = seed;
    probe.seats = 4;
    probe.onCommand = [&](const Round&, const Round&, const round::Command&, const round::Outcome& outcome) {
      for (const round::Event& event : outcome.events)
        if (const auto* declared = std::get_if<round::SeatDeclared>(&event))
          seat2Declared |= declared->seat == 2;
    };
    RoundPlay::play(probe);
    if (!seat2Declared) continue;
    std::vector<Card> committed = RoundPlay::shuffledDeck(seed);
    std::swap(committed[1], committed[105]);
    RoundPlayOptions options = probe;
    DeckAudit audit(4, deckCommitment(committed, SALT));
    options.onCommand = [&](const Round&, const Round&, const round::Command&,
                            const round::Outcome& outcome) { audit.saw(round::seenBy(1, outcome.events)); };
    RoundPlay::play(options);
    EXPECT_NE(audit.check(committed, SALT), "") << "seed " << seed;
    return;
  }
  FAIL() << "no round where seat 2 declared";
}

TEST(DeckAudit, RefusesARevealThatIsNotTheCommitment) {
  const std::vector<Card> deck = RoundPlay::shuffledDeck(5);
  const std::vector<DeckAudit> audits = playRound(5, 3, deck, nullptr);
  EXPECT_EQ(audits[0].check(deck, "another salt"),
            "the revealed deck is not the one committed to at the deal");
  std::vector<Card> doubled = deck;
  doubled[1] = doubled[0];
  DeckAudit audit(3, deckCommitment(doubled, SALT));
  EXPECT_EQ(audit.check(doubled, SALT), "the revealed deck holds a card twice");
}

}  // namespace
}  // namespace rummy::fairness

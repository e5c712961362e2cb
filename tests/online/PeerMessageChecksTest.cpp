// Who may send what: the master's messages only from the current master, a seat's moves only from its own
// user (or the master for a computer seat), cards that seat holds, deck orders that are permutations, turn
// messages that agree with the round, results once the round is settled, counts within the table.

#include "online/PeerMessageChecks.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

#include "round/Round.h"
#include "support/RoundPlay.h"

namespace rummy::online {
namespace {

constexpr int MASTER = 1;
constexpr int OTHER = 4;  // a user whose room number is not its seat number
constexpr int STRANGER = 9;

class PeerMessageChecks : public ::testing::Test {
 protected:
  PeerMessageChecks() : mRound(round::RoundSetup{3, 1, round::RoundPlay::shuffledDeck(5)}) {
    mRound.apply(round::Deal{}, 0);
    mRound.apply(round::BeginTurns{1}, 0);
    mTable.masterActor = MASTER;
    mTable.localActor = OTHER;
    mTable.seats = {{1, MASTER}, {2, OTHER}, {3, 0}};
    mTable.round = &mRound;
    mTable.deckSize = 106;
  }

  bool accepted(const PeerMessage& message, int sender) const {
    // The check answers with a reason for refusing, so an empty text means the message is
    // accepted.
    return refusePeerMessage(message, sender, mTable).empty();
  }

  OnCardDroppedByOtherPlayer dropOf(int seat, std::size_t slot) const {
    // Read from the live hand, so the message names a card the seat really holds whatever the
    // shuffle gave; slot must lie within that hand.
    const Card& c = mRound.hand(seat)[slot];
    return {seat, c.mFaceValue, static_cast<int>(c.mSymbol), c.mDeck};
  }

  round::Round mRound;
  TableAuthority mTable;
};

TEST_F(PeerMessageChecks, MasterMessagesCountOnlyFromTheCurrentMaster) {
  std::vector<int> order(106);
  std::iota(order.begin(), order.end(), 0);
  const std::vector<PeerMessage> masterOnly = {OnPlayersFound{}, SetCardIndices{order}, SetPlayerTurn{1}};
  for (const PeerMessage& message : masterOnly) {
    EXPECT_TRUE(accepted(message, MASTER)) << peerMessageName(message);
    EXPECT_FALSE(accepted(message, OTHER)) << peerMessageName(message);
  }
  mTable.masterActor = OTHER;  // the role passed on
  EXPECT_TRUE(accepted(SetPlayerTurn{1}, OTHER));
  EXPECT_FALSE(accepted(SetPlayerTurn{1}, MASTER));
  EXPECT_FALSE(accepted(SetPlayerTurn{5}, OTHER)) << "no such seat";
}

TEST_F(PeerMessageChecks, DeckOrdersMustBeAPermutationOfTheDeck) {
  std::vector<int> order(106);
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> twice = order;
  // Now 6 stands twice and 5 is missing, while the length is still 106 and every value is in
  // range; only a check for repeats catches it.
  twice[5] = 6;
  std::vector<int> outside = order;
  // One past the highest index, which is 105.
  outside[0] = 106;
  std::vector<int> negative = order;
  negative[0] = -1;
  std::vector<int> shorter(order.begin(), order.end() - 1);
  for (const auto& bad : {twice, outside, negative, shorter})
    EXPECT_FALSE(accepted(SetCardIndices{bad}, MASTER));
}

TEST_F(PeerMessageChecks, ASeatMovesOnlyByItsOwnUserOrTheMasterForAComputerSeat) {
  const struct {
    PeerMessage message;
    int sender;
    bool accepted;
  } cases[] = {
      {OnNewCardTaken{2}, OTHER, true},
      {OnNewCardTaken{2}, MASTER, false},
      {OnDiscardCardTaken{1}, OTHER, false},
      {OnDiscardCardTaken{3}, MASTER, true},
      {OnDiscardCardTaken{3}, OTHER, false},
      {OnNewCardTaken{4}, MASTER, false},
      {SendPlayerInfo{2, 1, "x", ""}, OTHER, true},
      {SendPlayerInfo{3, 1, "x", ""}, OTHER, false},
      {SendPlayerInfo{3, 1, "x", ""}, MASTER, true},
      {SetNextTurn{3}, MASTER, true},
      {SetNextTurn{3}, OTHER, false},
      {SetNextTurn{1}, STRANGER, false},
      {DealAck{OTHER}, OTHER, true},
      {DealAck{MASTER}, OTHER, false},
      {CardAddedAck{2}, OTHER, true},
      {CardAddedAck{2}, STRANGER, false},
      {CardDiscardedAck{3}, OTHER, true},
      {CardDiscardedAck{3}, STRANGER, false},
      {CardDiscardedAck{7}, OTHER, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(accepted(c.message, c.sender), c.accepted)
        << peerMessageName(c.message) << " from " << c.sender;
}

TEST_F(PeerMessageChecks, ACardNamedMustBeInThatSeatsHand) {
  EXPECT_TRUE(accepted(dropOf(2, 0), OTHER));
  EXPECT_TRUE(accepted(dropOf(3, 4), MASTER));
  // Each card of the two packs is one physical card: what seat 1 holds, seat 2 does not.
  OnCardDroppedByOtherPlayer notHers = dropOf(1, 0);
  // The sender does own seat 2, so only the search of that seat's hand can refuse this.
  notHers.playerId = 2;
  EXPECT_FALSE(accepted(notHers, OTHER));
  EXPECT_FALSE(accepted(OnCardDroppedByOtherPlayer{2, 14, 0, 0}, OTHER)) << "no such card";

  // The hand is cut after six cards without regard to the rules of melds: the check asks who holds
  // the cards, not whether the melds are good.
  std::vector<Card> hand = mRound.hand(2);
  std::vector<Meld> melds{Meld(std::vector<Card>(hand.begin(), hand.begin() + 6)),
                          Meld(std::vector<Card>(hand.begin() + 6, hand.end()))};
  EXPECT_TRUE(accepted(DeclarePlayer{2, flattenMelds(melds), 1}, OTHER));
  EXPECT_TRUE(accepted(SetPlayerMelds{2, flattenMelds(melds)}, OTHER));
  // One foreign card among the seat's own is enough to refuse the whole declaration.
  melds[0].getAllCards()[0] = mRound.hand(1)[0];
  EXPECT_FALSE(accepted(DeclarePlayer{2, flattenMelds(melds), 1}, OTHER));

  mTable.round = nullptr;  // between rounds nothing names a held card
  // The same drop passed at the top of this test, so the absent round alone makes the difference.
  EXPECT_FALSE(accepted(dropOf(2, 0), OTHER));
}

TEST_F(PeerMessageChecks, TurnMessagesMustAgreeWithTheRound) {
  // Seat 1 holds the turn: the turn passed to it from seat 3, and nobody has discarded since.
  const struct {
    PeerMessage message;
    int sender;
    bool accepted;
  } cases[] = {
      {SetPlayerTurn{1}, MASTER, true},    {SetPlayerTurn{2}, MASTER, false},
      {SetFirstTurn{1}, MASTER, false},                                     // the turns have begun
      {SetNextTurn{3}, MASTER, true},      {SetNextTurn{2}, OTHER, false},  // the turn is not past seat 2
      {CardDiscardedAck{3}, OTHER, true},  {CardDiscardedAck{1}, OTHER, false},  // seat 1 has not discarded
      {CardDiscardedAck{2}, OTHER, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(accepted(c.message, c.sender), c.accepted)
        << peerMessageName(c.message) << " from " << c.sender;

  round::Round dealt(round::RoundSetup{3, 1, round::RoundPlay::shuffledDeck(5)});
  dealt.apply(round::Deal{}, 0);
  mTable.round = &dealt;
  EXPECT_TRUE(accepted(SetFirstTurn{1}, MASTER));
  EXPECT_FALSE(accepted(SetFirstTurn{2}, MASTER)) << "the master's own seat plays first";
  EXPECT_FALSE(accepted(SetPlayerTurn{1}, MASTER)) << "no turn before the first";
  mTable.round = nullptr;
  EXPECT_FALSE(accepted(SetPlayerTurn{1}, MASTER));
}

TEST_F(PeerMessageChecks, ResultsCountOnlyFromTheMasterOrThisPeerOnceTheRoundIsSettled) {
  for (int sender : {MASTER, OTHER, STRANGER}) EXPECT_FALSE(accepted(AnnounceResults{}, sender)) << sender;
  // Two seats put out: the one left wins.
  ASSERT_TRUE(mRound.apply(round::DropSeat{2}, 0).accepted());
  ASSERT_TRUE(mRound.apply(round::DropSeat{3}, 0).accepted());
  ASSERT_EQ(mRound.phase(), round::Phase::Settled);
  EXPECT_TRUE(accepted(AnnounceResults{}, MASTER));
  EXPECT_TRUE(accepted(AnnounceResults{}, OTHER)) << "this peer's own announcement";
  mTable.localActor = 3;
  EXPECT_FALSE(accepted(AnnounceResults{}, OTHER));
  EXPECT_FALSE(accepted(AnnounceResults{}, STRANGER));
}

TEST_F(PeerMessageChecks, CountsAPeerSendsStayWithinTheTable) {
  const MeldArrays hand = flattenMelds({Meld(mRound.hand(2))});
  const int most = std::numeric_limits<int>::max();
  for (const auto& [count, accepts] : std::vector<std::pair<int, bool>>{
           {1, true}, {3, true}, {0, false}, {-1, false}, {4, false}, {most, false}})
    EXPECT_EQ(accepted(DeclarePlayer{2, hand, count}, OTHER), accepts) << count;
  // Every card held, but one of them twice: more cards than the hand.
  std::vector<Card> twice = mRound.hand(2);
  twice.push_back(twice.front());
  EXPECT_FALSE(accepted(DeclarePlayer{2, flattenMelds({Meld(twice)}), 1}, OTHER));
  EXPECT_FALSE(accepted(SetPlayerMelds{2, flattenMelds({Meld(twice)})}, OTHER));
}

}  // namespace
}  // namespace rummy::online

// The peers' message catalogue: every message encodes and decodes back to itself under its own name and
// target; malformed arguments and impossible cards or melds never decode.

#include "online/PeerMessages.h"

#include <gtest/gtest.h>

#include "platform/rooms/RpcArguments.h"

namespace rummy::online {
namespace {

using platform::RpcTarget;

Card card(CardSymbols symbol, int face, int deck) {
  // Dereferenced unchecked, so the arguments must name a real card.
  return *Card::make(symbol, face, deck);
}

// Seven cards in a meld of three and a meld of four, with both packs, all four suits and a printed
// joker, so that a mix-up between the flattened arrays shows.
std::vector<Meld> sampleMelds() {
  return {
      Meld({card(CardSymbols::Heart, 5, 0), card(CardSymbols::Heart, 6, 1), card(CardSymbols::Heart, 7, 0)}),
      Meld({Card::printedJoker(1), card(CardSymbols::Club, 3, 0), card(CardSymbols::Spade, 3, 0),
            card(CardSymbols::Diamond, 3, 1)})};
}

TEST(PeerMessages, EveryMessageTravelsUnderItsNameAndTargetAndReadsBackTheSame) {
  const MeldArrays melds = flattenMelds(sampleMelds());
  // Names and targets are written out here instead of being asked of the catalogue, so a changed
  // name or target fails the test.
  const struct {
    PeerMessage message;
    std::string_view name;
    RpcTarget target;
  } cases[] = {
      {OnPlayersFound{}, "onPlayersFound", RpcTarget::All},
      {SetCardIndices{{2, 0, 1}}, "setCardIndices", RpcTarget::All},
      {SendPlayerInfo{2, 3, "Émilie", "http://a/b.png"}, "sendPlayerInfo", RpcTarget::Others},
      {DealAck{7}, "dealACK", RpcTarget::MasterClient},
      {SetFirstTurn{1}, "setFirstTurn", RpcTarget::All},
      {OnNewCardTaken{2}, "onNewCardTaken", RpcTarget::Others},
      {OnDiscardCardTaken{3}, "onDiscardCardTaken", RpcTarget::Others},
      {CardAddedAck{4}, "cardAddedAck", RpcTarget::MasterClient},
      {OnCardDroppedByOtherPlayer{2, 12, 2, 1}, "onCardDroppedByOtherPlayer", RpcTarget::Others},
      {CardDiscardedAck{2}, "cardDiscardedAck", RpcTarget::MasterClient},
      {SetPlayerTurn{3}, "setPlayerTurn", RpcTarget::All},
      {DeclarePlayer{2, melds, 3}, "declarePlayer", RpcTarget::Others},
      {AnnounceResults{}, "announceResults", RpcTarget::All},
      {SetPlayerMelds{4, melds}, "setPlayerMelds", RpcTarget::Others},
      {SetNextTurn{1}, "setNextTurn", RpcTarget::MasterClient},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(peerMessageName(c.message), c.name);
    EXPECT_EQ(peerMessageTarget(c.message), c.target) << c.name;
    // Decoded under the name from the table, which ties the encoded arguments to the name they
    // travel with.
    const DecodedPeerMessage read = decodePeerMessage(c.name, encodePeerMessage(c.message));
    // Must stop the test on failure, since the next line dereferences the message.
    ASSERT_TRUE(read.message) << c.name << ": " << read.error;
    EXPECT_EQ(*read.message, c.message) << c.name;
  }
}

TEST(PeerMessages, MeldArraysAreFiveParallelCardArraysAndTheCounts) {
  const MeldArrays arrays = flattenMelds(sampleMelds());
  // One index reads one card across the arrays: index 1 is face 6, symbol 2 (heart), deck 1. The
  // counts 3 and 4 then cut the seven cards into melds, so the joker at index 3 opens the second.
  EXPECT_EQ(arrays.faceValues, (std::vector<int>{5, 6, 7, Card::JOKER_VALUE, 3, 3, 3}));
  // The suits travel as the numbers of CardSymbols, so reordering that enum would change what
  // peers read.
  EXPECT_EQ(arrays.symbols, (std::vector<int>{2, 2, 2, 4, 1, 3, 0}));
  EXPECT_EQ(arrays.deckNumbers, (std::vector<int>{0, 1, 0, 1, 0, 0, 1}));
  EXPECT_EQ(arrays.meldCountArray, (std::vector<int>{3, 4}));
  auto melds = rebuildMelds(arrays);
  ASSERT_TRUE(melds);
  ASSERT_EQ(melds->size(), 2u);
  EXPECT_EQ((*melds)[1].getAllCards(), sampleMelds()[1].getAllCards());
}

TEST(PeerMessages, MeldArraysThatDisagreeDoNotRebuild) {
  const MeldArrays good = flattenMelds(sampleMelds());
  // Six copies of a good set, each spoiled in one way, so each refusal has a single cause.
  std::vector<MeldArrays> bad(6, good);
  bad[0].ranks.pop_back();            // arrays of different lengths
  // These add up to 8, one more than the 7 cards.
  bad[1].meldCountArray = {3, 5};     // counts past the cards
  bad[2].meldCountArray = {3, 3};     // a card left over
  // The counts still add up to 7, so a check of the sum alone would let this through.
  bad[3].meldCountArray = {0, 3, 4};  // an empty meld
  bad[4].faceValues[0] = 14;          // no such card
  // Index 3 is the printed joker, whose own symbol is 4.
  bad[5].symbols[3] = 2;              // a printed joker with a suit
  for (std::size_t k = 0; k < bad.size(); ++k) EXPECT_FALSE(rebuildMelds(bad[k])) << k;
  EXPECT_TRUE(rebuildMelds(MeldArrays{}));  // no melds at all
}

TEST(PeerMessages, MalformedArgumentsAreRefusedWithAReason) {
  platform::RpcArgumentWriter extra;
  extra.writeInt(2).writeInt(3);
  platform::RpcArgumentWriter wrongKind;
  wrongKind.writeString("2");
  // Four ints, as the message expects, so it is the card that must be refused: symbol 7 lies
  // outside the symbols 0 to 4.
  platform::RpcArgumentWriter badCard;
  badCard.writeInt(2).writeInt(0).writeInt(7).writeInt(0);
  // In order: an unknown name, no argument, one int too many, a string for an int, an impossible
  // card, another message's arguments, and a stray byte where no arguments belong.
  const struct {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"noSuchMessage", {}},
      {"setPlayerTurn", {}},
      {"setPlayerTurn", extra.bytes()},
      {"setPlayerTurn", wrongKind.bytes()},
      {"onCardDroppedByOtherPlayer", badCard.bytes()},
      {"declarePlayer", encodePeerMessage(SetPlayerTurn{1})},
      {"onPlayersFound", {0xff}},
  };
  for (const auto& c : cases) {
    const DecodedPeerMessage read = decodePeerMessage(c.name, c.bytes);
    EXPECT_FALSE(read.message) << c.name;
    // A refusal has to say why, so an empty error counts as a failure too.
    EXPECT_FALSE(read.error.empty()) << c.name;
  }
}

}  // namespace
}  // namespace rummy::online

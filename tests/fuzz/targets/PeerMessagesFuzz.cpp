// A peer's remote call as it reaches the online session: the first byte picks the message name, the rest
// are its arguments. A message that decodes encodes back to exactly the same bytes, and the sender checks
// take it without harm, whoever sent it, at every point of a round; what they accept agrees with the round
// and stays within the table, and the master counts an acknowledgement once from each user who owes it.
// One that does not decode says why.

#include <algorithm>
#include <vector>

#include "FuzzCheck.h"
#include "online/MoveAcknowledgements.h"
#include "online/PeerMessageChecks.h"
#include "online/PeerMessages.h"
#include "round/Round.h"
#include "rules/Deck.h"

namespace {

using namespace rummy::online;

constexpr std::string_view NAMES[] = {"onPlayersFound",
                                      "setCardIndices",
                                      "sendPlayerInfo",
                                      "dealACK",
                                      "setFirstTurn",
                                      "onNewCardTaken",
                                      "onDiscardCardTaken",
                                      "cardAddedAck",
                                      "onCardDroppedByOtherPlayer",
                                      "cardDiscardedAck",
                                      "setPlayerTurn",
                                      "declarePlayer",
                                      "announceResults",
                                      "setPlayerMelds",
                                      "setNextTurn",
                                      "noSuchMessage"};

// The rounds a message may meet: dealt with no turn yet, seat 1's turn, and settled (two seats put out).
const std::vector<rummy::round::Round>& rounds() {
  static const std::vector<rummy::round::Round> all = [] {
    rummy::Deck deck;
    deck.createDeck();
    rummy::round::RoundSetup setup;
    setup.seats = 3;
    for (const auto& code : deck.mDeck) setup.deck.push_back(*rummy::Card::fromCode(code));
    std::vector<rummy::round::Round> r(3, rummy::round::Round(setup));
    for (auto& round : r) round.apply(rummy::round::Deal{}, 0);
    for (int k : {1, 2}) r[k].apply(rummy::round::BeginTurns{1}, 0);
    r[2].apply(rummy::round::DropSeat{2}, 0);
    r[2].apply(rummy::round::DropSeat{3}, 0);
    return r;
  }();
  return all;
}

// What an accepted message must agree with, whoever sent it.
void checkAccepted(const PeerMessage& message, int sender, const TableAuthority& table) {
  const rummy::round::Round& round = *table.round;
  if (const auto* turn = std::get_if<SetPlayerTurn>(&message))
    FUZZ_CHECK(round.phase() == rummy::round::Phase::Turns && round.turnSeat() == turn->playerID);
  if (const auto* next = std::get_if<SetNextTurn>(&message))
    FUZZ_CHECK(round.turnSeat() != next->playerID && round.turnSeat() == round.nextSeat(next->playerID));
  if (std::holds_alternative<AnnounceResults>(message))
    FUZZ_CHECK(round.phase() == rummy::round::Phase::Settled &&
               (sender == table.masterActor || sender == table.localActor));
  if (const auto* declare = std::get_if<DeclarePlayer>(&message))
    FUZZ_CHECK(declare->playersDeclared >= 1 &&
               declare->playersDeclared <= static_cast<int>(table.seats.size()));
}

// The master's count of the move an acknowledgement names: each user who owes one counts once.
void countAcknowledgement(int seat) {
  MoveAcknowledgements acks;
  acks.open(seat, {1, 2});
  int counted = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int sender : {0, 1, 2, 3}) counted += acks.count(seat, sender).empty() ? 1 : 0;
  FUZZ_CHECK(counted == (seat != 0 ? 2 : 0));
  FUZZ_CHECK(acks.complete() == (seat != 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view name = NAMES[data[0] % std::size(NAMES)];
  const std::span<const std::uint8_t> arguments(data + 1, size - 1);
  const DecodedPeerMessage decoded = decodePeerMessage(name, arguments);
  if (!decoded.message) {
    FUZZ_CHECK(!decoded.error.empty());
    return 0;
  }
  FUZZ_CHECK(peerMessageName(*decoded.message) == name);
  const auto again = encodePeerMessage(*decoded.message);
  FUZZ_CHECK(again.size() == arguments.size());
  FUZZ_CHECK(std::equal(again.begin(), again.end(), arguments.begin()));
  TableAuthority table;
  table.masterActor = 1;
  table.localActor = 2;
  table.seats = {{1, 1}, {2, 2}, {3, 0}};
  table.deckSize = 106;
  for (const rummy::round::Round& round : rounds()) {
    table.round = &round;
    for (int sender : {0, 1, 2, 3})
      if (refusePeerMessage(*decoded.message, sender, table).empty())
        checkAccepted(*decoded.message, sender, table);
  }
  if (const auto* ack = std::get_if<CardAddedAck>(&*decoded.message)) countAcknowledgement(ack->playerID);
  if (const auto* ack = std::get_if<CardDiscardedAck>(&*decoded.message)) countAcknowledgement(ack->playerID);
  return 0;
}

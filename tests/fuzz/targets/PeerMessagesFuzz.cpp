// A peer's remote call as it reaches the online session: the first byte picks the message name, the rest
// are its arguments. A message that decodes encodes back to exactly the same bytes, and the sender checks
// take it without harm, whoever sent it; one that does not decode says why.

#include <algorithm>

#include "FuzzCheck.h"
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

const rummy::round::Round& dealtRound() {
  static const rummy::round::Round round = [] {
    rummy::Deck deck;
    deck.createDeck();
    rummy::round::RoundSetup setup;
    setup.seats = 3;
    for (const auto& code : deck.mDeck) setup.deck.push_back(*rummy::Card::fromCode(code));
    rummy::round::Round r(setup);
    r.apply(rummy::round::Deal{}, 0);
    r.apply(rummy::round::BeginTurns{1}, 0);
    return r;
  }();
  return round;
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
  table.seats = {{1, 1}, {2, 2}, {3, 0}};
  table.round = &dealtRound();
  table.deckSize = 106;
  for (int sender : {0, 1, 2, 3}) (void)refusePeerMessage(*decoded.message, sender, table);
  return 0;
}

#pragma once
// A table for the session's tests: it records what the session asked of it, keeps a round model that every
// remote move goes through, and plays its own seat and (on the master) the computer seats with the
// simplest moves: take the closed deck's top card, discard the first card of the hand.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/OnlineSession.h"
#include "online/OnlineTable.h"
#include "profile/Constants.h"
#include "round/Round.h"
#include "rules/Deck.h"

namespace rummy::online::testing {

class OnlineTableRecorder : public OnlineTable {
 public:
  OnlineSession* session = nullptr;
  int mode = Constants::MULTIPLAYER;
  int total = 4;
  bool mRematch = false;
  std::string name = "You";
  std::vector<SeatProfile> profiles;
  std::vector<std::string> calls;
  std::vector<OnlineSeat> seated;
  std::vector<int> indices;
  std::optional<round::Round> round;
  int refused = 0;
  double now = 0;
  bool playsOwnSeat = true;
  bool startsTurns = true;  // off: a turn under way is finished, no new one begun
  bool acksDeal = true;     // off: the deal never ends here, so the master waits for this peer
  int shownTurn = 0;        // the seat whose turn the session showed last
  // Told of each discard this table sends and of each it applies for another peer.
  std::function<void(bool sent, int seat)> onDiscard;

  bool saw(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }
  // The local user is first in the seat list, so its mID is the local seat; before anyone is
  // seated this gives 0.
  int localSeat() const { return seated.empty() ? 0 : seated.front().mID; }

  // Plays the local seat's turn when the round gives it one and, as at the game's table, once the session has
  // shown it (the master's word); true when it moved.
  bool playOwnTurn() {
    if (!playsOwnSeat || !round || round->phase() != round::Phase::Turns ||
        round->turnSeat() != localSeat() || shownTurn != localSeat())
      return false;
    if (!round->seat(localSeat()).drawnThisTurn) {
      if (!startsTurns || !apply(round::TakeDeckTop{localSeat()})) return false;
      session->onDeckCardTaken(localSeat());
      return true;
    }
    const Card card = round->hand(localSeat()).front();
    if (!apply(round::Discard{localSeat(), card})) return false;
    shownTurn = 0;
    if (onDiscard) onDiscard(true, localSeat());
    session->onCardDrop(localSeat(), card);
    return true;
  }

  bool apply(const round::Command& command) {
    if (!round) return ++refused, false;
    const bool ok = round->apply(command, now).accepted();
    if (!ok) ++refused;
    return ok;
  }

  int gameMode() const override { return mode; }
  int totalPlayers() const override { return total; }
  void setTotalPlayers(int players) override { total = players; }
  bool rematch() const override { return mRematch; }
  std::string localName() const override { return name; }
  std::vector<SeatProfile>& fakePlayers() override { return profiles; }

  void startFakeMultiPlayerGame() override {
    mode = Constants::FAKE_MULTIPLAYER;
    calls.push_back("fake");
  }
  void onPrivateJoinRoomFailed(bool joinee) override { calls.push_back(joinee ? "wrongCode" : "nobodyCame"); }
  void onConnectionFailed() override { calls.push_back("connectionFailed"); }
  void onDisconnectedFromServer(int) override { calls.push_back("disconnected"); }
  void showPrivateRoomCode(const std::string& code) override { calls.push_back("code " + code); }
  void closeShareDialog() override { calls.push_back("closeShare"); }
  void updateJoinedPlayers(const std::vector<OnlineSeat>& seats) override {
    // A private table keeps its mode; a table in another mode, the fake game included, becomes a
    // plain multiplayer one.
    if (mode != Constants::PRIVATE_TABLE) mode = Constants::MULTIPLAYER;
    seated = seats;
    calls.push_back("seated");
  }
  std::vector<int> getShuffledCardIndices() override {
    Deck deck;
    deck.createDeck();
    // Built anew with a fixed seed, so each call starts from the same random sequence.
    std::mt19937 random(11);
    return Deck::shuffleIndices(deck.mDeck, random);
  }
  int deckSize() const override { return 106; }

  void updateCardIndices(const std::vector<int>& order) override {
    indices = order;
    Deck deck;
    deck.createDeck();
    deck.updateDeck(order);
    round::RoundSetup setup;
    setup.seats = total;
    setup.localSeat = localSeat();
    for (const auto& code : deck.mDeck) setup.deck.push_back(*Card::fromCode(code));
    round.emplace(setup);
    apply(round::Deal{});
    calls.push_back("dealt");
    if (acksDeal) session->onDealComplete();
  }
  void updatePlayerInfo(int playerId, const std::string& who, int, const std::string&, bool) override {
    calls.push_back("profile " + std::to_string(playerId) + " " + who);
  }
  void setFirstTurn(int playerID) override {
    calls.push_back("first " + std::to_string(playerID));
    shownTurn = playerID;
    apply(round::BeginTurns{playerID});
  }
  void setPlayerTurn(int playerID) override {
    calls.push_back("turn " + std::to_string(playerID));
    shownTurn = playerID;
  }
  void addDeckCard(int playerID) override { apply(round::TakeDeckTop{playerID}); }
  void addDiscardCardToPlayer(int playerID) override { apply(round::TakeOpenCard{playerID}); }
  void dropACard(int playerID, const Card& card) override {
    if (apply(round::Discard{playerID, card}) && onDiscard) onDiscard(false, playerID);
  }
  void discardAICard(int playerID) override {
    const Card card = round->hand(playerID).front();
    if (!apply(round::Discard{playerID, card})) return;
    if (onDiscard) onDiscard(true, playerID);
    session->onCardDrop(playerID, card);
  }
  void playAiTurn(int playerID) override {
    if (!apply(round::TakeDeckTop{playerID})) return;
    session->onDeckCardTaken(playerID);
    session->ackCardAdded(playerID);
  }
  int getNextPlayer(int playerID) override { return round ? round->nextSeat(playerID) : 0; }
  void onPlayerDeclare(int playerID, const std::vector<Meld>&) override {
    calls.push_back("declared " + std::to_string(playerID));
  }
  void declareFakePlayerMelds() override {}
  void announceResults() override { calls.push_back("results"); }
  void setPlayerMelds(int playerID, const std::vector<Meld>&) override {
    calls.push_back("melds " + std::to_string(playerID));
  }
  void removePlayer(int playerID) override { calls.push_back("removed " + std::to_string(playerID)); }
  void opponentLeftTable(int playerID) override { calls.push_back("left " + std::to_string(playerID)); }
  void onBecameMaster() override { calls.push_back("master"); }
  const round::Round* roundModel() const override { return round ? &*round : nullptr; }
};

}  // namespace rummy::online::testing

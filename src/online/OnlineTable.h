#pragma once
// What the online session asks of the table it serves: the table controller's state that matchmaking reads,
// the room handlers that show dialogs and seat the users, and the handlers of the peers' messages. Every
// remote move reaches the table through these, and the table sends it through the round model like a local
// one. `GameManager` implements it; tests implement it with a recorder.

#include <string>
#include <vector>

#include "online/Seating.h"
#include "rules/Card.h"
#include "rules/Meld.h"

namespace rummy::round {
class Round;
}

namespace rummy::online {

class OnlineTable {
 public:
  virtual ~OnlineTable() = default;

  // ---- what matchmaking reads and sets -----------------------------------------------------------------
  virtual int gameMode() const = 0;  // Constants::MULTIPLAYER, PRIVATE_TABLE, ...
  virtual int totalPlayers() const = 0;
  virtual void setTotalPlayers(int players) = 0;
  // The next private round meets again under the same code.
  virtual bool rematch() const = 0;
  // The nickname others see: the user's public name.
  virtual std::string localName() const = 0;
  // Profiles for computer seats (fetched, else fallbacks added by seating).
  virtual std::vector<SeatProfile>& fakePlayers() = 0;

  // ---- room handlers -----------------------------------------------------------------------------------
  virtual void startFakeMultiPlayerGame() = 0;
  virtual void onPrivateJoinRoomFailed(bool joinee) = 0;
  virtual void onConnectionFailed() = 0;
  virtual void onDisconnectedFromServer(int players) = 0;
  virtual void showPrivateRoomCode(const std::string& roomCode) = 0;
  virtual void closeShareDialog() = 0;
  // The table starts with these seats (local first); the mode becomes MULTIPLAYER unless it is a private
  // table.
  virtual void updateJoinedPlayers(const std::vector<OnlineSeat>& seats) = 0;
  // The master's shuffled deck order, a permutation of the deck's indices.
  virtual std::vector<int> getShuffledCardIndices() = 0;
  virtual int deckSize() const = 0;

  // ---- the peers' messages (already checked: sender, seat, cards) ---------------------------------------
  virtual void updateCardIndices(const std::vector<int>& indices) = 0;
  virtual void updatePlayerInfo(int playerId, const std::string& name, int picID,
                                const std::string& avatarUrl, bool fromPhoton) = 0;
  virtual void setFirstTurn(int playerID) = 0;
  virtual void setPlayerTurn(int playerID) = 0;
  virtual void addDeckCard(int playerID) = 0;
  virtual void addDiscardCardToPlayer(int playerID) = 0;
  virtual void dropACard(int playerID, const Card& card) = 0;
  // Master: the computer seat's take was acknowledged; it shows or discards now.
  virtual void discardAICard(int playerID) = 0;
  // Master: the computer seat plays its turn.
  virtual void playAiTurn(int playerID) = 0;
  // The seat after `playerID` still in the round; 0 when no turn follows.
  virtual int getNextPlayer(int playerID) = 0;
  virtual void onPlayerDeclare(int playerID, const std::vector<Meld>& melds) = 0;
  virtual void declareFakePlayerMelds() = 0;
  virtual void announceResults() = 0;
  virtual void setPlayerMelds(int playerID, const std::vector<Meld>& melds) = 0;
  // A user put out for a wrong show: the seat is dropped with 80 points.
  virtual void removePlayer(int playerID) = 0;
  // A user left: the computer takes the seat over (or the private table ends).
  virtual void opponentLeftTable(int playerID) = 0;
  // This peer became the master while the table runs (the master left without handing on): it takes up
  // the master's duties at once, a turn under way included.
  virtual void onBecameMaster() = 0;
  // The round under way, for the checks of the cards a message names; null between rounds.
  virtual const round::Round* roundModel() const = 0;
};

}  // namespace rummy::online

#pragma once
// The table as the online session sees it: each request of the session forwarded to the table controller,
// which sends every remote move through the round model like a local one.

#include "online/OnlineTable.h"

namespace rummy::table {

class GameManager;

class TableOnlineLink : public online::OnlineTable {
 public:
  explicit TableOnlineLink(GameManager& game) : mGame(game) {}

  int gameMode() const override;
  int totalPlayers() const override;
  void setTotalPlayers(int players) override;
  bool rematch() const override { return mRematch; }
  std::string localName() const override;
  std::vector<online::SeatProfile>& fakePlayers() override;

  void startFakeMultiPlayerGame() override;
  void onPrivateJoinRoomFailed(bool joinee) override;
  void onConnectionFailed() override;
  void onDisconnectedFromServer(int players) override;
  void showPrivateRoomCode(const std::string& roomCode) override;
  void closeShareDialog() override;
  void updateJoinedPlayers(const std::vector<online::OnlineSeat>& seats) override;
  std::vector<int> getShuffledCardIndices() override;
  int deckSize() const override;

  void updateCardIndices(const std::vector<int>& indices) override;
  void updatePlayerInfo(int playerId, const std::string& name, int picID, const std::string& avatarUrl,
                        bool fromPhoton) override;
  void setFirstTurn(int playerID) override;
  void setPlayerTurn(int playerID) override;
  void addDeckCard(int playerID) override;
  void addDiscardCardToPlayer(int playerID) override;
  void dropACard(int playerID, const Card& card) override;
  void discardAICard(int playerID) override;
  void playAiTurn(int playerID) override;
  int getNextPlayer(int playerID) override;
  void onPlayerDeclare(int playerID, const std::vector<Meld>& melds) override;
  void declareFakePlayerMelds() override;
  void announceResults() override;
  void setPlayerMelds(int playerID, const std::vector<Meld>& melds) override;
  void removePlayer(int playerID) override;
  void opponentLeftTable(int playerID) override;
  void onBecameMaster() override;
  const round::Round* roundModel() const override;

  // The next private round meets again under the same code.
  void setRematch(bool rematch) { mRematch = rematch; }

 private:
  bool mRematch = false;
  GameManager& mGame;
  std::vector<online::SeatProfile> mProfiles;
};

}  // namespace rummy::table

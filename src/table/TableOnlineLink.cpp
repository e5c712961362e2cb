#include "table/TableOnlineLink.h"

#include "table/GameManager.h"

namespace rummy::table {

// Read afresh at each call, so a mode changed between rounds is seen at once.
int TableOnlineLink::gameMode() const {
  return mGame.mValues.mGameMode;
}

int TableOnlineLink::totalPlayers() const {
  return mGame.mValues.mTotalPlayers;
}

// Writes the same value that totalPlayers reads, so the session and the table share one seat
// count.
void TableOnlineLink::setTotalPlayers(int players) {
  mGame.mValues.mTotalPlayers = players;
}

std::string TableOnlineLink::localName() const {
  return mGame.publicName();
}

// The list is rebuilt at each call and returned by reference to the member: a second call
// overwrites what the first one returned. Changes made to it do not reach the game's own list.
std::vector<online::SeatProfile>& TableOnlineLink::fakePlayers() {
  mProfiles.clear();
  for (const SeatView& profile : mGame.mFakePlayers)
    mProfiles.push_back({profile.mName, profile.mAvatarUrl, profile.mFacebookID});
  return mProfiles;
}

void TableOnlineLink::startFakeMultiPlayerGame() {
  mGame.startFakeMultiPlayerGame();
}
void TableOnlineLink::onPrivateJoinRoomFailed(bool joinee) {
  mGame.onPrivateJoinRoomFailed(joinee);
}
void TableOnlineLink::onConnectionFailed() {
  mGame.onConnectionFailed();
}
void TableOnlineLink::onDisconnectedFromServer(int players) {
  mGame.onDisconnectedFromServer(players);
}
void TableOnlineLink::showPrivateRoomCode(const std::string& roomCode) {
  mGame.showPrivateRoomCode(roomCode);
}
void TableOnlineLink::closeShareDialog() {
  mGame.closeShareDialog();
}
void TableOnlineLink::updateJoinedPlayers(const std::vector<online::OnlineSeat>& seats) {
  mGame.updateJoinedPlayers(seats);
}
std::vector<int> TableOnlineLink::getShuffledCardIndices() {
  return mGame.getShuffledCardIndices();
}
// Counts the deck prepared for the next deal, not the cards left in the running round.
int TableOnlineLink::deckSize() const {
  return static_cast<int>(mGame.mNextDeal.mDeck.size());
}
void TableOnlineLink::updateCardIndices(const std::vector<int>& indices) {
  mGame.updateCardIndices(indices);
}
void TableOnlineLink::updatePlayerInfo(int playerId, const std::string& name, int picID,
                                       const std::string& avatarUrl, bool fromPhoton) {
  mGame.updatePlayerInfo(playerId, name, picID, avatarUrl, fromPhoton);
}
void TableOnlineLink::setFirstTurn(int playerID) {
  mGame.setFirstTurn(playerID);
}
void TableOnlineLink::setPlayerTurn(int playerID) {
  mGame.setPlayerTurn(playerID);
}
void TableOnlineLink::addDeckCard(int playerID) {
  mGame.addDeckCard(playerID);
}
void TableOnlineLink::addDiscardCardToPlayer(int playerID) {
  mGame.addDiscardCardToPlayer(playerID);
}
void TableOnlineLink::dropACard(int playerID, const Card& card) {
  mGame.dropACard(playerID, card);
}
void TableOnlineLink::discardAICard(int playerID) {
  mGame.discardAICard(playerID);
}
// The game's playAiTurn gives back a sequence, which has to be handed to startRoundSequence to run
// as part of the round.
void TableOnlineLink::playAiTurn(int playerID) {
  mGame.startRoundSequence(mGame.playAiTurn(playerID));
}
// Returns 0 for "no seat", both when there is no round and when the round is settled, so a caller
// must test for 0 before passing on a turn.
int TableOnlineLink::getNextPlayer(int playerID) {
  const round::Round* model = mGame.roundModel();
  // A round settled (the last seat left in won by default) gives no further turn.
  return model && model->phase() != round::Phase::Settled ? model->nextSeat(playerID) : 0;
}
void TableOnlineLink::onPlayerDeclare(int playerID, const std::vector<Meld>& melds) {
  mGame.onPlayerDeclare(playerID, melds);
}
void TableOnlineLink::declareFakePlayerMelds() {
  mGame.declareFakePlayerMelds();
}
void TableOnlineLink::announceResults() {
  mGame.announceResults();
}
void TableOnlineLink::setPlayerMelds(int playerID, const std::vector<Meld>& melds) {
  mGame.setPlayerMelds(playerID, melds);
}
void TableOnlineLink::removePlayer(int playerID) {
  mGame.removePlayer(playerID);
}
void TableOnlineLink::opponentLeftTable(int playerID) {
  mGame.opponentLeftTable(playerID);
}
void TableOnlineLink::onBecameMaster() {
  mGame.onBecameMaster();
}
// May be null when no round exists, which is why getNextPlayer tests it.
const round::Round* TableOnlineLink::roundModel() const {
  return mGame.roundModel();
}

}  // namespace rummy::table

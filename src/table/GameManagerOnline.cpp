// An online table: the session that finds the room and relays the moves, seating the room's users, the
// first turn, the other peers' declarations and what an online table tells its user when it fails.

#include <algorithm>
#include <utility>

#include "online/OnlineSession.h"
#include "online/OnlineTexts.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/system/NetworkReachability.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "profile/DisplayName.h"
#include "profile/GuestProfile.h"
#include "profile/Preferences.h"
#include "table/GameManager.h"
#include "webclient/ProfileList.h"
#include "webclient/ServerCommands.h"
#include "webclient/WebClient.h"

namespace rummy::table {

bool GameManager::playsOnline() const {
  return mSession && isOnlineMode();
}

TableSession& GameManager::tableSession() {
  // A filled table is run here alone, like an offline one, though its session is still there.
  if (playsOnline()) return mPeerTable;
  return mLocalTable;
}

void GameManager::startOnline() {
  mValues.mStartingLineup = mValues.mTotalPlayers;
  createDeck();
  createPlayers();
  hidePlayers();
  if (mLocalPlayerProfile) mLocalPlayerProfile->setActive(false);
  if (mValues.mGameMode == Constants::PRIVATE_TABLE) {
    mPeerTable.link().mRematch = false;
    // Only the table the command line or the page address started uses its code; any later one asks.
    const std::optional<std::string> code = std::exchange(mValues.mPrivateRoomCode, std::nullopt);
    if (!code) return showPrivateTableDialog();
    session().mRoomCode = *code;
    showProgress(std::string(code->empty() ? online::CREATING_PRIVATE_TABLE : online::JOINING_ROOM));
  } else {
    fetchFakePlayers();
    showProgress(std::string(online::WAITING_FOR_PLAYERS));
  }
  session().initPhoton();
}

void GameManager::createRoom() {
  if (mValues.mGameMode != Constants::PRIVATE_TABLE) {
    mValues.mGameMode = Constants::MULTIPLAYER;
    fetchFakePlayers();
  }
  mValues.mTotalPlayers = mValues.mStartingLineup;
  session().initPhoton();
  hidePlayers();
  showProgress(std::string(online::WAITING_FOR_PLAYERS_NEXT_ROUND));
}

online::OnlineSession& GameManager::session() {
  if (!mSession) {
    mSession = &object().addComponent<online::OnlineSession>();
    mSession->mTable = &mPeerTable.link();
  }
  return *mSession;
}

void GameManager::updateJoinedPlayers(const std::vector<online::OnlineSeat>& seats) {
  if (mDialogBG) mDialogBG->setActive(false);
  if (mValues.mGameMode == Constants::PRIVATE_TABLE) {
    mValues.mStartingLineup =
        static_cast<int>(std::count_if(seats.begin(), seats.end(), [](const auto& s) { return !s.mIsAI; }));
  } else {
    mValues.mGameMode = Constants::MULTIPLAYER;
  }
  mValues.mTotalPlayers = static_cast<int>(seats.size());
  mPlayers.clear();
  mPlayers.resize(seats.size());
  for (std::size_t k = 0; k < seats.size(); ++k) {
    const online::OnlineSeat& from = seats[k];
    SeatView& seat = mPlayers[k];
    seat.mID = from.mID;
    seat.mSeatID = from.mSeatID;
    seat.mIsAI = from.mIsAI;
    seat.mHasNetPlayer = true;
    seat.mNetPlayer = {from.isLocal, from.actorNumber, from.mName};
    if (from.isLocal) {
      seatLocalUser(seat);
    } else {
      seat.mName = from.mName;
      seat.mAvatarUrl = from.mAvatarUrl;
      seat.mFacebookID = from.mFacebookID;
      seat.mProfPicId = static_cast<int>(k) + 1;
      seat.mPicSprite = stockPicture(seat.mProfPicId);
    }
  }
  mRoundStartChips = mPlayers.front().mChips;
  allotSeats();
}

void GameManager::setFirstTurn(int playerID) {
  mPresenter.present(roundSend(round::BeginTurns{playerID}));
}

bool GameManager::dropShowCard(int playerID, const std::vector<Meld>& melds) {
  const round::Round* model = roundModel();
  if (!model || model->phase() != round::Phase::Turns ||
      model->hand(playerID).size() <= static_cast<std::size_t>(NUM_OF_CARDS))
    return true;
  // A seat that showed put its fourteenth card face down: the one its melds leave out.
  std::vector<rummy::Card> melded;
  for (const Meld& meld : melds)
    melded.insert(melded.end(), meld.getAllCards().begin(), meld.getAllCards().end());
  const std::vector<rummy::Card> hand = model->hand(playerID);
  for (const rummy::Card& card : hand) {
    if (std::find(melded.begin(), melded.end(), card) != melded.end()) continue;
    const round::Outcome outcome = roundSend(round::Show{playerID, card});
    mPresenter.present(outcome, {.remote = true});
    return outcome.accepted();
  }
  return true;
}

void GameManager::onPlayerDeclare(int playerID, const std::vector<Meld>& melds) {
  const round::Round* model = roundModel();
  if (!findPlayer(playerID) || !model || model->seat(playerID).declared) return;
  if (!dropShowCard(playerID, melds)) return;
  const round::Outcome outcome = roundSend(round::Declare{playerID, melds});
  if (!outcome.accepted()) return;
  mPresenter.present(outcome, {.remote = true});
  announceIfSettled();
}

void GameManager::announceIfSettled() {
  // The round is settled once every seat's declaration is in, in whatever order they came: the peer
  // whose declaration settled it (its own, a computer seat's or a remote one) announces, whatever its
  // declaration counter says. A second announcement changes nothing.
  const round::Round* model = roundModel();
  if (mSession && model && model->phase() == round::Phase::Settled) mSession->announceAllDeclarations();
}

void GameManager::addDeckCard(int seatID) {
  mPresenter.present(roundSend(round::TakeDeckTop{seatID}), {.remote = true});
}

void GameManager::addDiscardCardToPlayer(int seatID) {
  mPresenter.present(roundSend(round::TakeOpenCard{seatID}), {.remote = true});
}

void GameManager::dropACard(int seatID, const rummy::Card& card) {
  if (!findPlayer(seatID)) return;
  const round::Outcome outcome = roundSend(round::Discard{seatID, card});
  mPresenter.present(outcome, {.remote = true});
  if (!outcome.accepted()) return;
  // The master's announcement of the next turn came first: its ring is drawn again from the deadline the
  // round has only now, and the turn is timed from it.
  const round::Round* model = roundModel();
  SeatView* next = model ? findPlayer(model->turnSeat()) : nullptr;
  if (next && next->mIsTurn) {
    startTimer(next->mID);
    tableSession().turnShown(next->mID);
  }
}

void GameManager::startFakeMultiPlayerGame() {
  mValues.mGameMode = Constants::FAKE_MULTIPLAYER;
  createDeck();
  createPlayers();
  hideProgress();
  onDeal();
}

void GameManager::fetchFakePlayers() {
  const SeatView* local = localPlayer();
  WebClient::ensureCreated(engine()).GET(getRandomPlayersUrl(Constants::SERVER_URL, local ? local->mID : 1),
                                         *this,
                                         [this](const std::string& body) { onFetchFakePlayers(body); });
}

void GameManager::onFetchFakePlayers(const std::string& result) {
  const auto profiles = readProfileList(result);
  if (!profiles || profiles->empty()) return;
  mFakePlayers.clear();
  for (const ServerProfile& profile : *profiles) {
    SeatView fetched;
    fetched.mName = DisplayName::cut(profile.name);
    fetched.mAvatarUrl = profile.avatarUrl;
    // Until (unless) its avatar loads, a computer seat shows a stock picture.
    const int pictures = static_cast<int>(Constants::PROFILE_TO_AVATAR_MAP.size());
    fetched.mPicSprite = stockPicture(std::uniform_int_distribution<int>(0, pictures - 1)(mRandomGen));
    startSequence(fetchSeatPicture(profile.avatarUrl));
    mFakePlayers.push_back(std::move(fetched));
  }
}

void GameManager::onPrivateJoinRoomFailed(bool joinee) {
  hideProgress();
  hideRoomDialogs();
  const std::string text(joinee ? online::WRONG_ROOM_CODE : online::OPPONENTS_DID_NOT_JOIN);
  if (mDialogBG) mDialogBG->setActive(true);
  if (mInfoDialog) mInfoDialog->show(std::string(online::ERROR_TITLE), text);
  mOnlineNotice.raise(this, text);
}

void GameManager::onConnectionFailed() {
  const round::Round* model = roundModel();
  if ((model && model->declarations() > 1) || mGameFinished) return;
  hideProgress();
  hideRoomDialogs();
  stopAllTimers();
  const std::string text(online::CONNECTION_LOST_NOT_STARTED);
  if (mInfoDialog) mInfoDialog->show(std::string(online::NO_NETWORK_TITLE), text);
  setChips();
  mOnlineNotice.raise(this, text);
}

void GameManager::onDisconnectedFromServer(int) {
  stopAllTimers();
  if (Constants::networkReachability().isReachable()) setChips();
  hideProgress();
  const std::string text(online::CONNECTION_LOST);
  if (mInfoDialog) mInfoDialog->show(std::string(online::NO_NETWORK_TITLE), text);
  mOnlineNotice.raise(this, text);
}

void GameManager::opponentLeftTable(int playerID) {
  SeatView* seat = findPlayer(playerID);
  if (!seat) return;
  seat->mIsAI = true;
  if (mShowMode) {
    const round::SeatState* state = seatState(playerID);
    if (state && !state->declared && tableSession().runsComputerSeats()) declarePlayerCards(playerID);
    return;
  }
  if (mValues.mGameMode == Constants::PRIVATE_TABLE) {
    const std::string text = online::opponentLeftMessage(seat->mName);
    if (mInfoDialog && !mInfoDialog->isShowing)
      mInfoDialog->show(std::string(online::OPPONENT_LEFT_TITLE), text);
    stopAllTimers();
    resetTable();
    mOnlineNotice.raise(this, text);
    return;
  }
  const round::Round* model = roundModel();
  if (!tableSession().runsComputerSeats() || !model || model->turnSeat() != playerID) return;
  if (model->seat(playerID).drawnThisTurn)
    startRoundSequence(showOrDiscardAI(playerID));
  else
    startRoundSequence(playAiTurn(playerID));
}

void GameManager::onBecameMaster() {
  const round::Round* model = roundModel();
  // The old master counted the deal's acknowledgements and took them along: the turns begin now.
  if (model && model->phase() == round::Phase::Dealing) {
    mSession->giveFirstTurn();
    return;
  }
  if (!model || model->phase() != round::Phase::Turns || mShowMode) return;
  const int turn = model->turnSeat();
  SeatView* seat = findPlayer(turn);
  if (!seat) return;
  // A discard the old master never passed on: the turn is announced now.
  if (!seat->mIsTurn) {
    mSession->announceTurn(turn);
    return;
  }
  if (!seat->mIsAI) return;
  if (model->seat(turn).drawnThisTurn)
    startRoundSequence(showOrDiscardAI(turn));
  else
    startRoundSequence(playAiTurn(turn));
}

void GameManager::setPlayerMelds(int playerID, const std::vector<Meld>& melds) {
  const round::Round* model = roundModel();
  if (!findPlayer(playerID) || !model || model->seat(playerID).dropped) return;
  // The seat showed and its user leaves: its card goes face down now, its melds go with its departure
  // into the round, for the results.
  if (!dropShowCard(playerID, melds)) return;
  mWrongShowMelds[playerID] = melds;
}

platform::Sequence GameManager::disconnectPhoton(std::string reason) {
  co_await platform::wait(1.0);
  if (mSession) mSession->disconnect(reason, false);
}

void GameManager::updatePlayerInfo(int playerId, const std::string& name, int picID,
                                   const std::string& avatarUrl, bool) {
  SeatView* seat = findPlayer(playerId);
  if (!seat || seat->isLocal()) return;
  const int last = static_cast<int>(Constants::PROFILE_TO_NAME_MAP.size()) - 1;
  if (picID < 0) picID = std::uniform_int_distribution<int>(1, last)(mRandomGen);
  picID = std::min(picID, last);
  // A guest travels without a name: it shows under the stock name of its picture.
  seat->mName = name.empty() ? std::string(Constants::PROFILE_TO_NAME_MAP[static_cast<std::size_t>(picID)])
                             : DisplayName::cut(name);
  seat->mProfPicId = picID;
  seat->mPicSprite = stockPicture(picID);
  seat->mAvatarUrl = avatarUrl;
  fillProfilePanel(*seat);
}

std::string GameManager::publicName() const {
  if (const std::string name = loggedInName(); !name.empty()) return name;
  return GuestProfile::name(Preferences::store());
}

void GameManager::sendPlayerProfile() {
  SeatView* local = localPlayer();
  if (!playsOnline() || !local) return;
  // A guest travels under its own name and stock picture, a logged-in user under its picture too.
  const bool pictured = !loggedInName().empty() && !local->mAvatarUrl.empty();
  mSession->setPlayerInfo(local->mID, mProfileIndex, publicName(), pictured ? local->mAvatarUrl : "");
  // The master's names for the computer seats are the ones every peer shows.
  if (!mSession->isMasterClient()) return;
  for (const SeatView& seat : mPlayers)
    if (seat.mIsAI) mSession->setPlayerInfo(seat.mID, seat.mProfPicId, seat.mName, seat.mAvatarUrl);
}

}  // namespace rummy::table

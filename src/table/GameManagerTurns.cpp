// Whose turn it is, the turn rings and glows, passing the turn and the time-out auto play.

#include <algorithm>

#include "online/OnlineSession.h"
#include "platform/core/Engine.h"
#include "platform/core/Tween.h"
#include "platform/store/SettingsStore.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "table/GameManager.h"
#include "table/Timer.h"

namespace rummy::table {

void GameManager::setTurn() {
  mHand = Preferences::store().getInt(PREFERENCE_TURN, 0);
  // Online the master gives the first turn once every peer has dealt.
  if (playsOnline()) {
    mSession->onDealComplete();
    return;
  }
  if (SeatView* local = localPlayer()) mPresenter.present(roundSend(round::BeginTurns{local->mID}));
}

void GameManager::setPlayerTurn(int playerID) {
  if (mShowMode) return;
  if (playerID < 1) playerID = 1;
  SeatView* seat = findPlayer(playerID);
  if (!seat) return;
  for (SeatView& p : mPlayers) p.mIsTurn = false;
  seat->mIsTurn = true;
  // A time-out with no drag under way leaves its flag behind; it must not refuse the next turn's drop.
  if (seat->isLocal()) mPlayerTimeOut = false;
  makeDiscardAndDeckCardsDraggable(seat->isLocal());
  stopAllTimers();
  startTimer(playerID);
  if (!isOnlineMode() && !seat->isLocal()) startRoundSequence(playAiTurn(playerID));
}

platform::Sequence GameManager::changeTurn(int playerID) {
  if (playerID == localSeatID()) co_await platform::wait(0.5);
  // The round passed the turn with the discard; none while a show or the declarations are under way.
  const round::Round* model = roundModel();
  if (model && model->turnSeat() != 0) setPlayerTurn(model->turnSeat());
}

void GameManager::startTimer(int playerID) {
  SeatView* seat = findPlayer(playerID);
  if (!seat) return;
  if (seat->mTimer) seat->mTimer->start();
  showPlayerTurnGlow(*seat, true);
}

void GameManager::stopTimer(int playerID) {
  SeatView* seat = findPlayer(playerID);
  if (!seat) return;
  if (seat->mTimer) seat->mTimer->stop();
  showPlayerTurnGlow(*seat, false);
}

void GameManager::stopAllTimers() {
  for (SeatView& seat : mPlayers) stopTimer(seat.mID);
}

void GameManager::showPlayerTurnGlow(SeatView& player, bool state) {
  if (!player.mGlow) return;
  player.mGlow->setActive(state);
  // One endless spin per glow while it shows: a second spin would double its speed.
  auto spin = std::find_if(mGlowSpins.begin(), mGlowSpins.end(),
                           [&](const auto& entry) { return entry.first.get() == player.mGlow.get(); });
  if (state && spin == mGlowSpins.end()) {
    mGlowSpins.emplace_back(player.mGlow, platform::tweenRotateForever(*player.mGlow, {0, 0, -360}, 3.5));
  } else if (!state && spin != mGlowSpins.end()) {
    spin->second.kill();
    mGlowSpins.erase(spin);
  }
}

void GameManager::onTimedOut(int playerID) {
  SeatView* local = localPlayer();
  if (!local || playerID != local->mID) return;
  stopTimer(playerID);
  startRoundSequence(playYourTurnonTimeOut());
}

platform::Sequence GameManager::playYourTurnonTimeOut() {
  mPlayerTimeOut = true;
  const int localId = localSeatID();
  if (localId == 0) co_return;
  // The ring may fill a moment before the turn's deadline; the turn runs out at the deadline.
  if (const round::Round* model = roundModel(); model && model->turnDeadline()) {
    const double left = *model->turnDeadline() - engine().time().now();
    if (left > 0) co_await platform::wait(left + TIME_OUT_MARGIN);
  }
  // The round makes the whole automatic move at once; the table shows the take, then the discard.
  const round::Outcome outcome = roundSend(round::TimeOut{localId});
  if (outcome.accepted()) co_await mPresenter.presentTimeOut(outcome);
}

}  // namespace rummy::table

// Whose turn it is, the turn rings and glows, passing the turn and the time-out auto play.

#include <algorithm>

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
  tableSession().dealShown();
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
  tableSession().turnShown(playerID);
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
  if (seat->mTimer) {
    // The round's deadline where it times the turn (this device's user's); any other turn (a computer
    // seat's, or another device's user's, timed there) is drawn over the same length from now.
    const round::Round* model = roundModel();
    const double length = model ? model->setup().turnSeconds : round::RoundSetup::TURN_TIME_OUT_SECONDS;
    const bool timed = model && model->turnSeat() == playerID && model->turnDeadline();
    seat->mTimer->show(timed ? *model->turnDeadline() : engine().time().now() + length, length);
  }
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

platform::Sequence GameManager::playYourTurnonTimeOut(round::Outcome outcome) {
  // A card that the user is dragging at this moment goes back into the hand (the drag handler reads it).
  mPlayerTimeOut = true;
  setButton(mShowBtn, false);
  // The round made the whole automatic move at once; the table shows the take, then the discard.
  co_await mPresenter.presentTimeOut(std::move(outcome));
}

}  // namespace rummy::table

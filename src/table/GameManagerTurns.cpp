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
  if (SeatView* local = localPlayer()) setPlayerTurn(local->mID);
}

void GameManager::setPlayerTurn(int playerID) {
  if (mShowMode) return;
  if (playerID < 1) playerID = 1;
  SeatView* seat = findPlayer(playerID);
  if (!seat) return;
  for (SeatView& p : mPlayers) p.mIsTurn = false;
  seat->mIsTurn = true;
  seat->mIsCardTaken = false;
  // A time-out with no drag under way leaves its flag behind; it must not refuse the next turn's drop.
  if (seat->isLocal()) mPlayerTimeOut = false;
  makeDiscardAndDeckCardsDraggable(seat->isLocal());
  stopAllTimers();
  startTimer(playerID);
  if (!isOnlineMode() && !seat->isLocal()) startSequence(playAiTurn(playerID));
}

void GameManager::setTurnForPlayer(int playerID) {
  SeatView* seat = findPlayer(playerID);
  if (!seat) return;
  for (SeatView& p : mPlayers) p.mIsTurn = false;
  seat->mIsTurn = true;
  seat->mIsCardTaken = false;
  makeDiscardAndDeckCardsDraggable(seat->isLocal());
  stopAllTimers();
  startTimer(playerID);
}

platform::Sequence GameManager::changeTurn(int playerID) {
  const int round = mRoundId;
  if (playerID == 1) co_await platform::wait(0.5);
  if (round != mRoundId) co_return;
  int next = playerID + 1;
  if (next > mValues.mTotalPlayers) next = 1;
  setPlayerTurn(next);
  // Online, the master is asked for the next turn here.
}

SeatView* GameManager::getNextPlayer(int playerId) {
  // Bounded walk: at most two laps over the ids of the starting line-up.
  for (int steps = 0; steps < 2 * (mValues.mStartingLineup + 2); ++steps) {
    int candidate = playerId + 1;
    if (candidate > mValues.mStartingLineup + 1) candidate = 1;
    SeatView* seat = findPlayer(candidate);
    if (seat && !seat->mDropped) return seat;
    playerId = candidate;
  }
  return nullptr;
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
  startSequence(playYourTurnonTimeOut());
}

platform::Sequence GameManager::playYourTurnonTimeOut() {
  mPlayerTimeOut = true;
  for (CardRef& card : mSelectedCards) {
    if (!card) continue;
    if (card->mSelected) card->select();
  }
  mSelectedCards.clear();
  setButton(mShowBtn, false);
  SeatView* local = localPlayer();
  if (!local) co_return;
  const int localId = local->mID;
  const int round = mRoundId;
  if (local->mIsCardTaken) {
    co_await platform::wait(0.1);
    if (round != mRoundId) co_return;
    local = findPlayer(localId);
    if (!local || local->mCards.size() < 14) co_return;
    CardRef last = local->mCards[13];
    if (last) {
      last->setSelected(false, false);
      last->state = false;
      discardPlayerCard(last);
    }
    co_return;
  }
  CardRef taken;
  if (mTopCard && mDeck) {
    taken = mTopCard;
    placeAtClosedDeck(taken->object());
    taken->object().setActive(true);
    addToPlayerCard(taken);
  } else if (mDiscardCard) {
    // No closed deck left: the open card is the only one to take.
    taken = mDiscardCard;
    takeOpenCard(taken);
  }
  co_await platform::wait(0.55);
  if (round != mRoundId) co_return;
  local = findPlayer(localId);
  if (!local || !taken || local->mCards.size() < 14) co_return;
  discardPlayerCard(taken);
}

}  // namespace rummy::table

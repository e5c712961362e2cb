// Going to the background and back, the back key and leaving the table.

#include <initializer_list>

#include "online/OnlineSession.h"
#include "online/OnlineTexts.h"
#include "platform/core/Engine.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "table/GameManager.h"
#include "table/ResultScreen.h"
#include "table/Timer.h"

namespace rummy::table {

void GameManager::handlePause(bool isPaused) {
  if (mGameBegun && !mGameFinished) setPlayerState(isPaused);
  if (isPaused) {
    // The longest absence that keeps the local seat at an online table; the service keeps the silent
    // connection a little longer, so that the return finds it still there.
    std::optional<double> keepAlive;
    if (SeatView* local = localPlayer(); local && local->mTimer) {
      mBgTimeOut = Timer::NOMINAL_TURN_SECONDS - local->mTimer->totalSecs();
      keepAlive = mBgTimeOut + BACKGROUND_KEEP_ALIVE_GRACE;
    }
    if (mSession) mSession->goToBackground(keepAlive);
    return;
  }
  const double away = engine().secondsAway();
  if (mGameFinished) mBgTimeOut = Timer::NOMINAL_TURN_SECONDS;
  const bool told = endTableAfterAbsence(away);
  if (mSession) mSession->returnFromBackground(told);
}

void GameManager::setPlayerState(bool isPaused) {
  tableSession().userAway(isPaused);
}

bool GameManager::endTableAfterAbsence(double away) {
  const int mode = mValues.mGameMode;
  std::string_view title, text;
  if (mode == Constants::PRIVATE_TABLE && !mGameFinished) {
    if (mGameBegun && away >= mBgTimeOut) {
      title = online::LEFT_TABLE_TITLE;
      text = online::HAND_DROPPED;
    } else if (!mGameBegun && away > online::OnlineSession::PRIVATE_WAIT_SECONDS) {
      hideProgress();
      title = online::CANNOT_CONNECT_TITLE;
      text = online::CANNOT_CONNECT_PRIVATE;
    }
  } else if (mode == Constants::MULTIPLAYER && !(mResultScreen && mResultScreen->isShowing) &&
             away >= mBgTimeOut) {
    if (mGameFinished) {
      hideProgress();
      title = online::CONNECTION_LOST_TITLE;
      text = online::CONNECTION_LOST;
    } else {
      title = online::LEFT_TABLE_TITLE;
      text = online::YOU_LEFT_TABLE;
    }
  }
  if (text.empty()) return false;
  if (mDialogBG) mDialogBG->setActive(true);
  if (mInfoDialog) mInfoDialog->show(std::string(title), std::string(text));
  stopAllTimers();
  setChips();
  if (mSession) {
    if (mode == Constants::PRIVATE_TABLE)
      mSession->leaveRoom();
    else
      mSession->disconnect("", false);
  }
  mOnlineNotice.raise(this, std::string(text));
  return true;
}

void GameManager::onBack() {
  auto closeAndQuit = [this](Dialog* dialog) {
    if (mDialogBG) mDialogBG->setActive(false);
    dialog->hide();
    quitApp();
  };
  // The topmost dialog first; each of these leaves the table.
  for (Dialog* dialog :
       std::initializer_list<Dialog*>{mInfoDialog, mPrivateTableDialog, mShareDialog, mJoinRoomDialog})
    if (dialog && dialog->isShowing) return closeAndQuit(dialog);
  // The seat chooser goes back to the choice of create or join, as its CANCEL does.
  if (mChoosePlayerDialog && mChoosePlayerDialog->isShowing) return onRoomChoiceCancelled();
  if (!mQuitDialog) return;
  if (mQuitDialog->isShowing) {
    if (mDialogBG) mDialogBG->setActive(false);
    mQuitDialog->hide();
  } else {
    if (mDialogBG) mDialogBG->setActive(true);
    mQuitDialog->show();
  }
}

void GameManager::quitApp() {
  if (!mValues.mIsGuest && Constants::isNetworkReachable() && isLoggedIn()) uploadUserInfoToServer();
  savePlayerPreferences();
  if (mSession) {
    // At a random table of more than two seats the others play on, the computer taking the seat.
    if (mValues.mGameMode == Constants::MULTIPLAYER && mValues.mTotalPlayers > 2) {
      mSession->setLocalReason(std::string(online::REASON_SWITCH_TO_AI));
      mSession->leaveRoom();
    } else {
      mSession->disconnect("", true);
    }
  }
  startSequence(quit());
}

platform::Sequence GameManager::quit() {
  mIsLaunchGame = 0;
  resetAndDestroyAll();
  mGameBegun = false;
  co_await platform::wait(0.25);
  loadTitleScene();
}

}  // namespace rummy::table

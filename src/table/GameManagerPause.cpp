// Going to the background and back, the back key and leaving the table.

#include <initializer_list>

#include "online/OnlineSession.h"
#include "online/OnlineTexts.h"
#include "platform/core/Engine.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "table/GameManager.h"
#include "table/Timer.h"

namespace rummy::table {

void GameManager::handlePause(bool isPaused) {
  if (isPaused) {
    // The longest absence that would keep the local seat at an online table.
    if (SeatView* local = localPlayer(); local && local->mTimer)
      mBgTimeOut = Timer::NOMINAL_TURN_SECONDS - local->mTimer->totalSecs();
    // Online the others are told first, and the master role passes on before this peer falls silent.
    if (SeatView* local = localPlayer();
        local && playsOnline() && mPlayers.size() > 1 && mGameBegun && !mGameFinished) {
      mSession->setLocalReason(std::string(online::REASON_SWITCH_TO_AI));
      mSession->setPlayerAsAi(local->mID, true);
      mSession->client().sendOutgoingNow();
    }
    return;
  }
  // Offline and at filled tables an absence changes nothing.
  if (mGameFinished) mBgTimeOut = 30.0;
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
  startSequence(quit());
}

platform::Sequence GameManager::quit() {
  mIsLaunchGame = 0;
  resetAndDestroyAll();
  co_await platform::wait(0.25);
  loadTitleScene();
}

}  // namespace rummy::table

// Going to the background and back, the back key and leaving the table.

#include "platform/core/Engine.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "table/GameManager.h"
#include "table/Timer.h"

namespace rummy::table {

void GameManager::handlePause(bool isPaused) {
  // Online, the local seat's state goes to the table here (the computer plays it while away).
  const double now = engine().time().now();
  if (isPaused) {
    mPauseTime = now;
    if (SeatView* local = localPlayer(); local && local->mTimer) {
      mBgTimeOut = Timer::NOMINAL_TURN_SECONDS - local->mTimer->totalSecs();
      mPauseTime = now;
    }
    return;
  }
  if (mGameFinished) mBgTimeOut = 30.0;
  // Offline and at filled tables an absence changes nothing; the online modes end the table here when
  // the absence outlasted `mBgTimeOut`.
}

void GameManager::onBack() {
  auto closeAndQuit = [this](Dialog* dialog) {
    if (mDialogBG) mDialogBG->setActive(false);
    dialog->hide();
    quitApp();
  };
  if (mInfoDialog && mInfoDialog->isShowing) return closeAndQuit(mInfoDialog);
  if (mPrivateTableDialog && mPrivateTableDialog->isShowing) return closeAndQuit(mPrivateTableDialog);
  if (mShareDialog && mShareDialog->isShowing) return closeAndQuit(mShareDialog);
  if (mJoinRoomDialog && mJoinRoomDialog->isShowing) return closeAndQuit(mJoinRoomDialog);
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
  // A logged-in user's balance is uploaded here once the server client exists.
  savePlayerPreferences();
  // With an online controller the room is left (or the seat handed to the computer) here.
  startSequence(quit());
}

platform::Sequence GameManager::quit() {
  mIsLaunchGame = 0;
  resetAndDestroyAll();
  co_await platform::wait(0.25);
  loadTitleScene();
}

}  // namespace rummy::table

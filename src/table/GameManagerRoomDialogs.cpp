// A private table's dialogs: create or join, the seat count of a new table, the code entry, and the code
// shown for sharing while the creator waits for its friends.

#include "online/OnlineSession.h"
#include "online/OnlineTexts.h"
#include "platform/core/Log.h"
#include "platform/system/ShareSheet.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "table/GameManager.h"

namespace rummy::table {

void GameManager::showPrivateTableDialog() {
  if (mWidgets.mDialogBG) mWidgets.mDialogBG->setActive(true);
  if (mWidgets.mPrivateTableDialog) mWidgets.mPrivateTableDialog->show();
}

void GameManager::onChooseCreate() {
  mCreateRoom = true;
  if (mWidgets.mDialogBG) mWidgets.mDialogBG->setActive(true);
  if (mWidgets.mChoosePlayerDialog) mWidgets.mChoosePlayerDialog->show();
}

void GameManager::onPlayersChosen(int players) {
  // A second tap while the chooser slides out would start a second connection.
  if (mWidgets.mChoosePlayerDialog && !mWidgets.mChoosePlayerDialog->isShowing) return;
  mValues.mTotalPlayers = mValues.mStartingLineup = players;
  if (mWidgets.mChoosePlayerDialog) mWidgets.mChoosePlayerDialog->hide();
  // Without the network the table cannot be made: say so rather than leave the user at an empty table.
  if (!Constants::isNetworkReachable()) return onConnectionFailed();
  onCreateRoom();
}

void GameManager::onCreateRoom() {
  hidePlayers();
  if (mWidgets.mDialogBG) mWidgets.mDialogBG->setActive(false);
  showProgress(std::string(online::CREATING_PRIVATE_TABLE));
  session().mRoomCode.clear();
  session().initPhoton();
}

void GameManager::onJoinRoom() {
  if (mWidgets.mDialogBG) mWidgets.mDialogBG->setActive(true);
  if (mWidgets.mJoinRoomDialog) mWidgets.mJoinRoomDialog->show();
}

void GameManager::joinRoom(const std::string& code) {
  session().mRoomCode = code;
  session().initPhoton();
}

void GameManager::onRoomChoiceCancelled() {
  if (mWidgets.mChoosePlayerDialog && mWidgets.mChoosePlayerDialog->isShowing)
    mWidgets.mChoosePlayerDialog->hide();
  if (mWidgets.mJoinRoomDialog && mWidgets.mJoinRoomDialog->isShowing) mWidgets.mJoinRoomDialog->hide();
  showPrivateTableDialog();
}

void GameManager::showPrivateRoomCode(const std::string& roomCode) {
  mJoinRoomCode = roomCode;
  // The share dialog takes the place of "Creating a private table...".
  hideProgress();
  if (mWidgets.mDialogBG) mWidgets.mDialogBG->setActive(true);
  if (mWidgets.mShareDialog) mWidgets.mShareDialog->show("", roomCode);
  platform::logInfo("private table: room code " + roomCode);
  mOnlineNotice.raise(this, std::string(online::ROOM_CODE_LABEL) + roomCode);
}

void GameManager::shareRoomCode() {
  const platform::ShareOutcome outcome = platform::ShareSheet().share(
      online::SHARE_TITLE, online::SHARE_CHOOSER, online::shareText(mJoinRoomCode, mStoreLink));
  if (mWidgets.mShareDialog) mWidgets.mShareDialog->showStatus(outcome.message);
}

void GameManager::closeShareDialog() {
  if (mWidgets.mDialogBG) mWidgets.mDialogBG->setActive(false);
  if (mWidgets.mShareDialog) mWidgets.mShareDialog->hide();
}

void GameManager::hideRoomDialogs() {
  for (Dialog* dialog :
       std::initializer_list<Dialog*>{mWidgets.mPrivateTableDialog, mWidgets.mChoosePlayerDialog,
                                      mWidgets.mJoinRoomDialog, mWidgets.mShareDialog})
    if (dialog && dialog->isShowing) dialog->hide();
}

}  // namespace rummy::table

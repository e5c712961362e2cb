// The local seat's show mode after another's show, the computer seats' declarations, the start of the
// results and the countdown to the next round. What each of them did is shown by the presenter.

#include "online/OnlineSession.h"
#include "online/OnlineTexts.h"
#include "platform/core/Engine.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Toast.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "round/ComputerSeat.h"
#include "table/GameManager.h"

namespace rummy::table {

// ---- show mode -------------------------------------------------------------------------------------------

void GameManager::setShowModeForPlayer() {
  const round::SeatState* local = seatState(localSeatID());
  if (!local || local->declared) return;
  mShowMode = true;
  setButton(mWidgets.mSortBtn, false);
  setButton(mWidgets.mShowBtn, false);
  setButton(mWidgets.mDeclareBtn, false);
  setButton(mWidgets.mGroupBtn, true);
  mHandController.unselectAll();
  CardView::mSelectable = true;
  makeDiscardAndDeckCardsDraggable(false);
  hideHint();
  showHint("Group your cards and hit declare", 3);
}

void GameManager::declareFakePlayerMelds() {
  if (!tableSession().runsComputerSeats()) return;
  for (const SeatView& seat : mPlayers) {
    const round::SeatState* state = seatState(seat.mID);
    if (seat.mIsAI && state && !state->declared && !state->dropped) declarePlayerCards(seat.mID);
  }
}

void GameManager::declarePlayerCards(int playerId) {
  const round::Round* model = roundModel();
  if (!findPlayer(playerId) || !model || model->seat(playerId).declared) return;
  // The analyser's melds of the whole hand, the cards in none of them as one more.
  const round::Outcome outcome = roundSend(round::ComputerSeat::declaration(*model, playerId));
  mPresenter.present(outcome);
  if (!outcome.accepted()) return;
  tableSession().declared(playerId);
}

// ---- results -----------------------------------------------------------------------------------------

platform::Sequence GameManager::declareWinner() {
  co_await platform::wait(2.5);
  announceResults();
}

void GameManager::announceResults() {
  // The results are the round's own settlement, whoever asks for them and whenever.
  const round::Round* model = roundModel();
  const std::optional<round::RoundSettled> settled = model ? model->settlement() : std::nullopt;
  if (animated || !settled) return;
  // The others follow this peer out of the room once the results are in.
  if (playsOnline()) mSession->setLocalReason(std::string(online::REASON_GAME_OVER));
  mPresenter.showResults(*settled);
}

void GameManager::onResultsDeclared() {
  if (playsOnline()) mSession->reopenRoom();
  mResultsDeclared.raise(this);
  startCountdown();
}

void GameManager::setChips() {
  savePlayerPreferences();
  if (SeatView* local = localPlayer(); local && mWidgets.mLocalPlayerProfile)
    setLabel(mWidgets.mLocalPlayerProfile->findChild("chips"), "$" + std::to_string(local->mChips));
  if (isLoggedIn() && Constants::isNetworkReachable()) uploadUserInfoToServer();
}

void GameManager::startCountdown() {
  mCountdown = COUNT_DOWN;
  startRoundSequence(showCountdown());
}

platform::Sequence GameManager::showCountdown() {
  // The countdown has its own toast on the result screen's bottom bar: it covers no row, and a hint
  // still showing on the table runs its own time.
  if (mCountdown == COUNT_DOWN && mWidgets.mCountdownHint) {
    mWidgets.mCountdownHint->setActive(true);
    if (auto* group = mWidgets.mCountdownHint->getComponent<platform::FadeGroup>()) group->setAlpha(1);
  }
  while (mCountdown != 0) {
    if (mWidgets.mCountdownHint)
      if (auto* toast = mWidgets.mCountdownHint->getComponent<platform::Toast>())
        toast->setText("New Game begins in :  " + std::to_string(mCountdown));
    co_await platform::wait(1.0);
    mCountdown -= 1;
  }
  setButton(mWidgets.mCountdownHint, false);
  hideHint();
  createNewGame();
}

void GameManager::onHideInfoDialog() {
  if (mWidgets.mInfoDialog) mWidgets.mInfoDialog->hide();
  savePlayerPreferences();
  startSequence(quit());
}

}  // namespace rummy::table

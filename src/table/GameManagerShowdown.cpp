// The local show and declaration, the computer seats' declarations, the start of the results and the
// countdown to the next round. What each of them did is shown by the presenter.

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

// ---- the local show --------------------------------------------------------------------------------------

void GameManager::onShow() {
  SeatView* local = localPlayer();
  if (!local) return;
  if (mSelectedCards.empty() || !mSelectedCards.front()) {
    showHint("You must select a card and hit show", 2.5);
    return;
  }
  mPresenter.present(roundSend(round::Show{local->mID, mSelectedCards.front()->mCard}));
}

// Brings the local user into the grouping phase after another seat's show; presentDeclaration
// calls it on the first declaration. A seat that has already declared, or that the model does not
// know, is left alone, so its buttons do not come back.
void GameManager::setShowModeForPlayer() {
  const round::SeatState* local = seatState(localSeatID());
  if (!local || local->declared) return;
  mShowMode = true;
  setButton(mSortBtn, false);
  setButton(mShowBtn, false);
  setButton(mDeclareBtn, false);
  setButton(mGroupBtn, true);
  for (CardRef& selected : mSelectedCards)
    if (selected) selected->setSelected(false);
  mSelectedCards.clear();
  CardView::mSelectable = true;
  makeDiscardAndDeckCardsDraggable(false);
  hideHint();
  showHint("Group your cards and hit declare", 3);
}

// Closes grouping before the melds are read, so the selection cannot change them while the
// declaration is judged.
void GameManager::onDeclare() {
  setButton(mDeclareBtn, false);
  setButton(mGroupBtn, false);
  setButton(mSortBtn, false);
  CardView::mSelectable = false;
  mGameFinished = true;
  verifyShow();
}

void GameManager::verifyShow() {
  const round::Round* model = roundModel();
  const int localId = localSeatID();
  if (!model || !model->hasSeat(localId)) return;
  // The groups, newest first, and the cards in no group as one more meld.
  const std::vector<Meld> melds = model->groupedMelds(localId);
  const round::Outcome outcome = roundSend(round::Declare{localId, melds});
  mPresenter.present(outcome);
  if (!outcome.accepted()) return;
  if (model->seat(localId).dropped) {
    // A wrong first show put the user out: the others drop the seat and play on without it.
    tableSession().putOut(localId, melds);
    return;
  }
  if (model->wrongShowSeat() == localId) return;
  tableSession().declared(localId);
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

// Expects mChips to be changed already: it saves the balance, refreshes the label and, for a
// logged-in user with a network, uploads it.
void GameManager::setChips() {
  savePlayerPreferences();
  if (SeatView* local = localPlayer(); local && mLocalPlayerProfile)
    setLabel(mLocalPlayerProfile->findChild("chips"), "$" + std::to_string(local->mChips));
  if (isLoggedIn() && Constants::isNetworkReachable()) uploadUserInfoToServer();
}

void GameManager::startCountdown() {
  mCountdown = COUNT_DOWN;
  startRoundSequence(showCountdown());
}

platform::Sequence GameManager::showCountdown() {
  // The countdown has its own toast on the result screen's bottom bar: it covers no row, and a hint
  // still showing on the table runs its own time.
  if (mCountdown == COUNT_DOWN && mCountdownHint) {
    mCountdownHint->setActive(true);
    // An earlier fade may have left the group transparent, and activating the object alone would
    // not bring it back.
    if (auto* group = mCountdownHint->getComponent<platform::FadeGroup>()) group->setAlpha(1);
  }
  // Each number stands for one second and 0 is not shown: from 3 the toast reads 3, 2, 1. The test
  // is for exactly zero, so the count must start at zero or above.
  while (mCountdown != 0) {
    if (mCountdownHint)
      if (auto* toast = mCountdownHint->getComponent<platform::Toast>())
        toast->setText("New Game begins in :  " + std::to_string(mCountdown));
    co_await platform::wait(1.0);
    mCountdown -= 1;
  }
  setButton(mCountdownHint, false);
  hideHint();
  // Has to stay the last step: the new game ends the round that owns this sequence.
  createNewGame();
}

// Closing the dialog leaves the table, so the balance is saved before quit starts.
void GameManager::onHideInfoDialog() {
  if (mInfoDialog) mInfoDialog->hide();
  savePlayerPreferences();
  startSequence(quit());
}

}  // namespace rummy::table

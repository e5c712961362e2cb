// The show, the declarations, the losing points, the flying coins, the result screen and the countdown to
// the next round.

#include <algorithm>

#include "online/OnlineSession.h"
#include "online/OnlineTexts.h"
#include "platform/core/Engine.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "platform/core/Tween.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "round/ComputerSeat.h"
#include "rules/Chips.h"
#include "rules/PlayerRules.h"
#include "table/GameManager.h"
#include "table/ResultScreen.h"

namespace rummy::table {

using platform::Object;
using platform::Vec3;

// ---- the local show --------------------------------------------------------------------------------------

void GameManager::onShow() {
  SeatView* local = localPlayer();
  if (!local) return;
  if (mSelectedCards.empty() || !mSelectedCards.front()) {
    showHint("You must select a card and hit show", 2.5);
    return;
  }
  CardRef card = mSelectedCards.front();
  if (!roundAccepts(round::Show{local->mID, card->mCard})) return;
  if (mClosingCard) card->object().setParent(mClosingCard.get(), true);
  DeckView::turnFaceDown(*card);
  closeCard(card);
  startRoundSequence(sortAndSwapCardPositions());
  makeCardsDraggable(*local, false);
  makeDiscardAndDeckCardsDraggable(false);

  setButton(mShowBtn, false);
  setButton(mGroupBtn, true);
  hideHint();
  setButton(mSortBtn, false);
  if (mDeckBG) mDeckBG->setActive(false);
  mShowMode = true;
  CardView::mSelectable = true;
  for (CardRef& selected : mSelectedCards)
    if (selected) selected->setSelected(false);
  mSelectedCards.clear();
  stopTimer(local->mID);
}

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
  if (!model || !model->hasSeat(localSeatID())) return;
  // The groups, newest first, and the cards in no group as one more meld.
  const std::vector<Meld> melds = model->groupedMelds(localSeatID());
  if (playsOnline() && model->declarations() == 0 && !PlayerRules::isShow(melds, mCutJoker)) {
    handleCurrentPlayerWrongShow(melds);
    return;
  }
  const round::Outcome outcome = roundSend(round::Declare{localSeatID(), melds});
  for (const round::Event& event : outcome.events)
    if (const auto* declared = std::get_if<round::SeatDeclared>(&event))
      handleLocalPlayerDeclaration(*declared);
}

void GameManager::handleLocalPlayerDeclaration(const round::SeatDeclared& declared) {
  SeatView* local = localPlayer();
  if (!local) return;
  if (!declared.correct && declared.first) {
    local->mChips = Chips::add(local->mChips, -WRONG_SHOW_LOSS);
    setChips();
    if (mInfoDialog) mInfoDialog->show("Wrong Show", "You declared a wrong show, you lose $80");
    mRoundStopped.raise(this);
    return;
  }
  if (declared.correct) {
    if (declared.first) {
      mValues.mRoundWinner = local->mID;
      showHint("Show Correct", 1.5);
    } else {
      showHint("Game draw, you lose nothing", 7);
    }
  } else {
    local->mChips = Chips::add(local->mChips, -declared.points);
    setChips();
    showHint("Oops, Wrong Show. You lose $" + std::to_string(declared.points), 7);
  }
  tableSession().declared(local->mID);
}

void GameManager::handleCurrentPlayerWrongShow(const std::vector<Meld>& melds) {
  SeatView* local = localPlayer();
  // Online a wrong first show puts the user out: the others drop the seat and play on without it.
  if (!local || !roundAccepts(round::DropSeat{local->mID, melds})) return;
  local->mChips = Chips::add(local->mChips, -WRONG_SHOW_LOSS);
  setChips();
  mSession->kickPlayerOutOfRoom(local->mID, melds);
  showHint("Oops! Wrong show, you lose $" + std::to_string(WRONG_SHOW_LOSS), 2);
  if (mValues.mTotalPlayers > 2) {
    if (mInfoDialog) mInfoDialog->show("Wrong Show", "You declared a wrong show, you lose $80");
    mRoundStopped.raise(this);
  } else if (const round::Round* model = roundModel()) {
    // The other seat wins by default.
    startRoundSequence(declareWinner(model->winner()));
  }
  startSequence(disconnectPhoton(std::string(online::REASON_WRONG_SHOW)));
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
  presentDeclaration(playerId, outcome);
  if (!outcome.accepted()) return;
  tableSession().declared(playerId);
}

bool GameManager::presentDeclaration(int seatID, const round::Outcome& outcome) {
  for (const round::Event& event : outcome.events) {
    const auto* declared = std::get_if<round::SeatDeclared>(&event);
    if (!declared || !declared->first) continue;
    // The first declaration wins and calls on every other seat to declare.
    mValues.mRoundWinner = seatID;
    stopAllTimers();
    setShowModeForPlayer();
    return true;
  }
  return false;
}

// ---- wins by default ---------------------------------------------------------------------------------

platform::Sequence GameManager::declareWinner(int playerID) {
  co_await platform::wait(2.5);
  emergencyDeclaration(playerID);
}

void GameManager::emergencyDeclaration(int winner) {
  // The round made the seat left alone the winner, its hand its melds.
  mValues.mRoundWinner = winner;
  announceResults();
}

// ---- results -----------------------------------------------------------------------------------------

void GameManager::announceResults() {
  // The results are the round's own settlement, whoever asks for them and whenever.
  const round::Round* model = roundModel();
  if (animated || !model || model->phase() != round::Phase::Settled) return;
  mValues.mRoundWinner = model->winner();
  // The others follow this peer out of the room once the results are in.
  if (playsOnline()) mSession->setLocalReason(std::string(online::REASON_GAME_OVER));
  startRoundSequence(animateWinnings());
}

platform::Sequence GameManager::animateWinnings() {
  animated = true;
  co_await platform::wait(1.0);
  SeatView* winner = findPlayer(mValues.mRoundWinner);
  for (SeatView& seat : mPlayers) {
    if (seat.mID == mValues.mRoundWinner) continue;
    mValues.mRoundWinnings += roundPoints(seat.mID);
    if (!mCoinsTemplate || !seat.mProfile || !winner || !winner->mProfile) continue;
    Object* panelParent = seat.mProfile->parent();
    if (!panelParent) continue;
    Object& coins = mCoinsTemplate(*panelParent);
    coins.setPosition(seat.mProfile->position() + Vec3{50, 0, 0});
    coins.setLocalScale(1.0f);
    coins.setActive(true);
    coins.setAsLastSibling();
    if (Object* text = coins.findChild("coins")) setLabel(text, std::to_string(roundPoints(seat.mID)));
    const Vec3 target = winner->mProfile->position() + Vec3{50, 0, 0};
    platform::Ref<Object> flying = &coins;
    // The coins vanish on arrival; nothing else refers to them.
    platform::tweenMove(coins, target, 2.0).onComplete([flying] {
      if (flying) flying->destroy();
    });
    platform::tweenScale(coins, {1.2f, 1.2f, 1.0f}, 1.2).setDelay(0.8);
  }
  co_await platform::wait(3.0);
  declareResults();
}

void GameManager::declareResults() {
  if (mResultScreen && mResultScreen->isShowing) return;
  hidePlayers();
  mGameFinished = true;
  resetTable();
  mValues.mRoundWinnings = 0;
  for (const SeatView& seat : mPlayers)
    if (seat.mID != mValues.mRoundWinner) mValues.mRoundWinnings += roundPoints(seat.mID);
  if (mResultScreen) mResultScreen->setPlayers(mPlayers);
  if (playsOnline()) mSession->reopenRoom();
  mResultsDeclared.raise(this);
  startCountdown();
}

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
    if (auto* group = mCountdownHint->getComponent<platform::FadeGroup>()) group->setAlpha(1);
  }
  while (mCountdown != 0) {
    if (mCountdownHint)
      if (auto* toast = mCountdownHint->getComponent<platform::Toast>())
        toast->setText("New Game begins in :  " + std::to_string(mCountdown));
    co_await platform::wait(1.0);
    mCountdown -= 1;
  }
  setButton(mCountdownHint, false);
  hideHint();
  createNewGame();
}

void GameManager::onHideInfoDialog() {
  if (mInfoDialog) mInfoDialog->hide();
  savePlayerPreferences();
  startSequence(quit());
}

}  // namespace rummy::table

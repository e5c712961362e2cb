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

namespace {
bool heldIn(const std::vector<CardRef>& list, const CardRef& card) {
  return std::find(list.begin(), list.end(), card) != list.end();
}
}  // namespace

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
  card->mIsPlayerCard = false;
  if (mClosingCard) card->object().setParent(mClosingCard.get(), true);
  local->discardCard(card);
  DeckView::turnFaceDown(*card);
  closeCard(card);
  startRoundSequence(sortAndSwapCardPositions());
  makeCardsDraggable(*local, false);
  makeDiscardAndDeckCardsDraggable(false);
  mClosingCardObject = card;

  setButton(mShowBtn, false);
  setButton(mGroupBtn, true);
  hideHint();
  setButton(mSortBtn, false);
  if (mDeckBG) mDeckBG->setActive(false);
  mShowMode = true;
  CardView::mSelectable = true;
  for (CardRef& selected : mSelectedCards) {
    if (!selected) continue;
    selected->mSelected = false;
    selected->state = false;
    selected->setChildActive("colorTint", false);
  }
  mSelectedCards.clear();
  stopTimer(local->mID);
}

void GameManager::setShowModeForPlayer() {
  SeatView* local = localPlayer();
  if (!local || local->mDeclared) return;
  mShowMode = true;
  setButton(mSortBtn, false);
  setButton(mShowBtn, false);
  setButton(mDeclareBtn, false);
  setButton(mGroupBtn, true);
  for (CardRef& selected : mSelectedCards) {
    if (!selected) continue;
    selected->mSelected = false;
    selected->state = false;
    selected->setChildActive("colorTint", false);
  }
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
  SeatView* local = localPlayer();
  if (!local) return;
  std::vector<Meld> melds = local->mPlayerMelds;
  Meld loose;
  for (const CardRef& card : local->mCards)
    if (card && !heldIn(local->mGroupedCards, card)) loose.addCard(card->mCard);
  if (loose.getCardCount() > 0) melds.push_back(loose);
  Meld strays;
  for (const CardRef& card : local->mGroupedCards)
    if (card && card->mGroupId <= 0) strays.addCard(card->mCard);
  if (strays.getCardCount() > 0) melds.push_back(strays);
  local->mPlayerMelds = melds;
  const round::Outcome outcome = roundSend(round::Declare{local->mID, melds});
  bool isShowCorrect = PlayerRules::isShow(melds, mCutJoker);
  for (const round::Event& event : outcome.events)
    if (const auto* declared = std::get_if<round::SeatDeclared>(&event)) isShowCorrect = declared->correct;
  handleLocalPlayerDeclaration(isShowCorrect);
}

void GameManager::handleLocalPlayerDeclaration(bool isShowCorrect) {
  SeatView* local = localPlayer();
  if (!local) return;
  const bool first = mNoOfPlayersDeclared == 0;
  if (!isShowCorrect && first) {
    local->mChips = Chips::add(local->mChips, -WRONG_SHOW_LOSS);
    local->mRoundPoints = WRONG_SHOW_LOSS;
    local->mDeclared = true;
    setChips();
    if (mInfoDialog) mInfoDialog->show("Wrong Show", "You declared a wrong show, you lose $80");
    mRoundStopped.raise(this);
    return;
  }
  local->mDeclared = true;
  if (isShowCorrect) {
    local->mRoundPoints = 0;
    if (first) {
      mValues.mRoundWinner = local->mID;
      showHint("Show Correct", 1.5);
    } else {
      showHint("Game draw, you lose nothing", 7);
    }
  } else {
    const int loss = getLosingPoints(*local);
    local->mChips = Chips::add(local->mChips, -loss);
    local->mRoundPoints = loss;
    setChips();
    showHint("Oops, Wrong Show. You lose $" + std::to_string(loss), 7);
  }
  mNoOfPlayersDeclared += 1;
  if (playsOnline()) {
    mSession->declareShow(local->mID, local->mPlayerMelds, roundModel() ? roundModel()->declarations() : 0);
  } else if (mNoOfPlayersDeclared >= mValues.mTotalPlayers) {
    announceResults();
  } else {
    declareFakePlayerMelds();
  }
}

void GameManager::declareFakePlayerMelds() {
  if (!runsComputerSeats()) return;
  for (std::size_t i = 0; i < mPlayers.size(); ++i) {
    SeatView& seat = mPlayers[i];
    if (seat.mIsAI && !seat.mDeclared && !seat.mDropped) declarePlayerCards(seat.mID);
  }
}

void GameManager::declarePlayerCards(int playerId) {
  SeatView* seat = findPlayer(playerId);
  const round::Round* model = roundModel();
  if (!seat || seat->mDeclared || !model) return;
  // The analyser's melds of the whole hand, the cards in none of them as one more.
  const round::Declare declare = round::ComputerSeat::declaration(*model, playerId);
  if (!roundAccepts(declare)) return;
  recordDeclaration(*seat, *declare.melds);
  if (playsOnline())
    mSession->declareShow(playerId, seat->mPlayerMelds, model->declarations());
  else if (mNoOfPlayersDeclared >= mValues.mTotalPlayers)
    announceResults();
}

bool GameManager::recordDeclaration(SeatView& seat, const std::vector<Meld>& melds) {
  seat.mPlayerMelds = melds;
  seat.mDeclared = true;
  if (const round::Round* model = roundModel()) seat.mRoundPoints = model->seat(seat.mID).roundPoints;
  const bool first = mNoOfPlayersDeclared == 0;
  mNoOfPlayersDeclared += 1;
  if (first) {
    // The first declaration wins and calls on every other seat to declare.
    mValues.mRoundWinner = seat.mID;
    stopAllTimers();
    setShowModeForPlayer();
  }
  return first;
}

int GameManager::getLosingPoints(SeatView& player) {
  return PlayerRules::getLosingPoints(player.mPlayerMelds, mCutJoker);
}

int GameManager::getMeldSum(const Meld& meld) {
  return PlayerRules::getMeldSum(meld, mCutJoker);
}

// ---- wins by default ---------------------------------------------------------------------------------

platform::Sequence GameManager::declareWinner(int playerID) {
  co_await platform::wait(2.5);
  emergencyDeclaration(playerID);
}

void GameManager::emergencyDeclaration(int winner) {
  mValues.mRoundWinner = winner;
  if (SeatView* seat = findPlayer(winner)) {
    Meld rest;
    for (const CardRef& card : seat->mCards)
      if (card && !heldIn(seat->mGroupedCards, card)) rest.addCard(card->mCard);
    if (rest.getCardCount() > 0) seat->mPlayerMelds.push_back(rest);
  }
  announceResults();
}

// ---- results -----------------------------------------------------------------------------------------

void GameManager::announceResults() {
  // The others follow this peer out of the room once the results are in.
  if (!animated && playsOnline()) mSession->setLocalReason(std::string(online::REASON_GAME_OVER));
  if (!animated) startRoundSequence(animateWinnings());
}

platform::Sequence GameManager::animateWinnings() {
  animated = true;
  co_await platform::wait(1.0);
  SeatView* winner = findPlayer(mValues.mRoundWinner);
  for (SeatView& seat : mPlayers) {
    if (seat.mID == mValues.mRoundWinner) continue;
    mValues.mRoundWinnings += seat.mRoundPoints;
    if (!mCoinsTemplate || !seat.mProfile || !winner || !winner->mProfile) continue;
    Object* panelParent = seat.mProfile->parent();
    if (!panelParent) continue;
    Object& coins = mCoinsTemplate(*panelParent);
    coins.setPosition(seat.mProfile->position() + Vec3{50, 0, 0});
    coins.setLocalScale(1.0f);
    coins.setActive(true);
    coins.setAsLastSibling();
    if (Object* text = coins.findChild("coins")) setLabel(text, std::to_string(seat.mRoundPoints));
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
  if (mResultScreen) mResultScreen->mDeck = mCardsDeck;
  resetTable();
  mValues.mRoundWinnings = 0;
  for (const SeatView& seat : mPlayers)
    if (seat.mID != mValues.mRoundWinner) mValues.mRoundWinnings += seat.mRoundPoints;
  if (mResultScreen) mResultScreen->setPlayers(mPlayers);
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

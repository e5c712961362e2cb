// The show, the declarations, the losing points, the flying coins, the result screen and the countdown to
// the next round.

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "platform/core/Tween.h"
#include "profile/Dialogs.h"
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
  card->mIsPlayerCard = false;
  if (mClosingCard) card->object().setParent(mClosingCard.get(), true);
  local->discardCard(card);
  DeckView::turnFaceDown(*card);
  closeCard(card);
  startSequence(sortAndSwapCardPositions());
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
  const bool isShowCorrect = PlayerRules::isShow(melds, mCutJoker);
  // Online, the declaration goes through the session controller instead.
  handleLocalPlayerDeclaration(isShowCorrect);
}

void GameManager::handleLocalPlayerDeclaration(bool isShowCorrect) {
  SeatView* local = localPlayer();
  if (!local) return;
  const bool first = mNoOfPlayersDeclared == 0;
  if (!isShowCorrect && first) {
    local->mChips -= WRONG_SHOW_LOSS;
    local->mRoundPoints = WRONG_SHOW_LOSS;
    local->mDeclared = true;
    mYourShowCorrect = false;
    setChips();
    if (mInfoDialog) mInfoDialog->show("Wrong Show", "You declared a wrong show, you lose $80");
    mRoundStopped.raise(this);
    return;
  }
  local->mDeclared = true;
  if (isShowCorrect) {
    local->mRoundPoints = 0;
    if (first) {
      mYourShowCorrect = true;
      mValues.mRoundWinner = local->mID;
      showHint("Show Correct", 1.5);
    } else {
      showHint("Game draw, you lose nothing", 7);
    }
  } else {
    const int loss = getLosingPoints(*local);
    local->mChips -= loss;
    local->mRoundPoints = loss;
    setChips();
    showHint("Oops, Wrong Show. You lose $" + std::to_string(loss), 7);
  }
  mNoOfPlayersDeclared += 1;
  if (mNoOfPlayersDeclared >= mValues.mTotalPlayers) {
    announceResults();
  } else {
    declareFakePlayerMelds();
  }
}

void GameManager::declareFakePlayerMelds() {
  for (std::size_t i = 0; i < mPlayers.size(); ++i) {
    SeatView& seat = mPlayers[i];
    if (seat.mIsAI && !seat.mDeclared && !seat.mDropped) declarePlayerCards(seat.mID);
  }
}

void GameManager::declarePlayerCards(int playerId) {
  SeatView* seat = findPlayer(playerId);
  if (!seat || seat->mDeclared) return;
  std::vector<Meld> found = seat->getAllMelds(mCutJoker);
  seat->mPlayerMelds.insert(seat->mPlayerMelds.end(), found.begin(), found.end());
  seat->mDeclared = true;
  int melded = 0;
  for (const Meld& meld : seat->mPlayerMelds) melded += meld.getCardCount();
  if (melded <= 12) {
    Meld rest = getUnmeldedCards(*seat);
    if (rest.getCardCount() > 0) seat->mPlayerMelds.push_back(rest);
  }
  seat->mRoundPoints = getLosingPoints(*seat);
  const int before = mNoOfPlayersDeclared;
  mNoOfPlayersDeclared += 1;
  if (before == 0) {
    mValues.mRoundWinner = playerId;
    stopAllTimers();
    setShowModeForPlayer();
  }
  if (mNoOfPlayersDeclared >= mValues.mTotalPlayers) announceResults();
}

int GameManager::getLosingPoints(SeatView& player) {
  return PlayerRules::getLosingPoints(player.mPlayerMelds, mCutJoker);
}

int GameManager::getMeldSum(const Meld& meld) {
  return PlayerRules::getMeldSum(meld, mCutJoker);
}

Meld GameManager::getUnmeldedCards(SeatView& player) {
  Meld rest;
  for (const CardRef& card : player.mCards) {
    if (!card) continue;
    bool melded = false;
    for (const Meld& meld : player.mPlayerMelds)
      for (const rummy::Card& c : meld.getAllCards()) melded = melded || c == card->mCard;
    if (!melded) rest.addCard(card->mCard);
  }
  return rest;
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
  if (!animated) startSequence(animateWinnings());
}

platform::Sequence GameManager::animateWinnings() {
  animated = true;
  const int round = mRoundId;
  co_await platform::wait(1.0);
  if (round != mRoundId) co_return;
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
  if (round != mRoundId) co_return;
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
  // Online, the "gameover" reason is set and the room opened again here.
  mResultsDeclared.raise(this);
  startCountdown();
}

void GameManager::setChips() {
  savePlayerPreferences();
  if (SeatView* local = localPlayer(); local && mLocalPlayerProfile)
    setLabel(mLocalPlayerProfile->findChild("chips"), "$" + std::to_string(local->mChips));
  // A logged-in user's balance is uploaded to the game server here once the server client exists.
}

void GameManager::startCountdown() {
  mCountdown = COUNT_DOWN;
  startSequence(showCountdown());
}

platform::Sequence GameManager::showCountdown() {
  const int round = mRoundId;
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
    if (round != mRoundId) co_return;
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

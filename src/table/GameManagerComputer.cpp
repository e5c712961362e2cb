// The computer seats' turns: think, take the open card only when it completes a natural run or set
// (otherwise the closed deck's top card), think again, then declare a valid hand or discard.

#include <algorithm>
#include <random>

#include "table/GameManager.h"

namespace rummy::table {

platform::Sequence GameManager::playAiTurn(int id) {
  const int round = mRoundId;
  const double think = std::uniform_int_distribution<int>(10, 69)(mRandomGen) / 10.0;
  SeatView* seat = findPlayer(id);
  if (!seat) co_return;
  const bool takeOpen = mDiscardCard && seat->isDiscardCardUseful(mDiscardCard->mCard, mCutJoker);
  co_await platform::wait(think);
  if (round != mRoundId || !findPlayer(id)) co_return;
  if ((takeOpen || !mTopCard) && mDiscardCard) {
    CardRef open = mDiscardCard;
    startSequence(dealCard(id, open));
    refreshOpenCard();
    // Online, the take is reported and the session controller starts the discard.
    co_await platform::wait(think / 3.0);
    if (round != mRoundId) co_return;
    discardAICard(id);
    co_return;
  }
  if (!mTopCard) co_return;
  CardRef top = mTopCard;
  top->object().setActive(true);
  mTopCard = {};
  startSequence(dealCard(id, top));
  dealTopCard();
  co_await platform::wait(think * 0.5);
  if (round != mRoundId) co_return;
  discardAICard(id);
}

void GameManager::discardAICard(int id) {
  startSequence(showOrDiscardAI(id));
}

platform::Sequence GameManager::showOrDiscardAI(int id) {
  const int round = mRoundId;
  const double think = std::uniform_int_distribution<int>(20, 49)(mRandomGen) / 10.0;
  co_await platform::wait(think);
  SeatView* seat = findPlayer(id);
  if (round != mRoundId || !seat) co_return;
  if (seat->isShowCorrect(mCutJoker)) {
    mAIShowCorrect = true;
    declarePlayerCards(id);
    stopTimer(id);
    co_return;
  }
  startSequence(discardAI(id));
  co_await platform::wait(0.7);
  if (round != mRoundId) co_return;
  stopTimer(id);
}

platform::Sequence GameManager::discardAI(int id) {
  const int round = mRoundId;
  co_await platform::wait(0.3);
  SeatView* seat = findPlayer(id);
  if (round != mRoundId || !seat) co_return;
  if (seat->mCards.size() > 13) discardAICard(*seat, getAiDiscardCard(*seat));
  co_await platform::wait(0.65);
}

CardRef GameManager::getAiDiscardCard(SeatView& seat) {
  if (std::optional<CardRef> card = seat.getDiscardCard(mCutJoker); card && *card) return *card;
  // The analyser found nothing to discard: the turn must still pass, so give up the costliest natural
  // card (it loses the most points if the round ends), or the last card when every card is wild.
  CardRef best;
  for (const CardRef& held : seat.mCards) {
    if (!held || held->isJoker(mCutJoker)) continue;
    if (!best || held->mCard.mValue > best->mCard.mValue) best = held;
  }
  if (!best && !seat.mCards.empty()) best = seat.mCards.back();
  return best;
}

void GameManager::discardAICard(SeatView& seat, CardRef card) {
  if (!card) return;
  seat.discardCard(card);
  discardCard(card);
  card->mIsDraggable = true;
  card->mIsPlayerCard = false;
  card->mIsDiscardCard = true;
  // Online, the discard is reported and the session controller carries on.
  startSequence(changeTurn(seat.mID));
}

}  // namespace rummy::table

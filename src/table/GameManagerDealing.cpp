// The deal, the card movements out of the closed deck, the flips of local cards and the draggable
// switches.

#include "hand/HandLayout.h"
#include "online/OnlineSession.h"
#include "platform/core/Engine.h"
#include "platform/core/HorizontalLayoutGroup.h"
#include "platform/core/Log.h"
#include "platform/core/Tween.h"
#include "profile/Constants.h"
#include "round/ClosedDeckRefill.h"
#include "table/GameManager.h"

namespace rummy::table {

using platform::Object;
using platform::Vec3;

platform::Vec3 GameManager::slotPosition(int slot) const {
  const Vec3 container = mPlayerTarget ? mPlayerTarget->localPosition() : Vec3{};
  return {hand::HandLayout::slotX(slot), hand::HandLayout::slotY(container.y), container.z};
}

int GameManager::closedDeckCount() const {
  const int unread = mCardsDeck ? mCardsDeck->remaining() : 0;
  return unread + (mTopCard && mTopCard->mIsDeckCard ? 1 : 0);
}

platform::Sequence GameManager::dealCardsEx() {
  mGameBegun = true;
  mDealing = true;
  mGameFinished = false;
  mRoundDeckOrder = mCardsDeck ? mCardsDeck->mList.mDeck : std::vector<std::string>{};
  mDeckRefills = 0;
  if (mPlayerTarget)
    if (auto* layout = mPlayerTarget->getComponent<platform::HorizontalLayoutGroup>())
      layout->setEnabled(false);
  for (SeatView& seat : mPlayers) fillProfilePanel(seat);

  const int seats = mValues.mTotalPlayers;
  for (int k = 0; k < seats * NUM_OF_CARDS; ++k) {
    CardView* card = mCardsDeck ? mCardsDeck->getCard() : nullptr;
    if (card) startRoundSequence(dealCard((k % seats) + 1, card));
    co_await platform::wait(0.07);
  }
  co_await platform::wait(0.5);
  startRoundSequence(dealOpenCard());
  co_await platform::wait(0.5);
  startRoundSequence(dealJoker());
  startRoundSequence(markJokers());
  if (SeatView* local = localPlayer()) makeCardsDraggable(*local, true);
  co_await platform::wait(0.1);
  dealTopCard();
  co_await platform::wait(1.0);
  setTurn();
  mDealing = false;
}

// Where every card's movement out of the closed deck starts: at the deck, unscaled.
void GameManager::placeAtClosedDeck(Object& cardObject) {
  cardObject.setParent(mDeck.get(), false);
  cardObject.setLocalPosition({0, 0, 0});
  cardObject.setLocalScale(1.0f);
}

platform::Sequence GameManager::dealCard(int seatID, CardRef card) {
  SeatView* seat = findPlayer(seatID);
  if (!card || !seat || !mDeck) co_return;
  Object& cardObject = card->object();
  placeAtClosedDeck(cardObject);
  if (Object* table = mDeck->parent()) cardObject.setParent(table, true);
  cardObject.setActive(true);
  DeckView::turnFaceDown(*card);
  if (seat->isLocal() && mPlayerTarget) {
    const int slot = static_cast<int>(seat->mCards.size());
    cardObject.setParent(mPlayerTarget.get(), true);
    card->mIsDraggable = false;
    card->mIsPlayerCard = true;
    seat->mIsCardTaken = true;
    seat->addCard(card);
    playSound(CARD_DEAL_SOUND);
    platform::tweenMoveLocal(cardObject, slotPosition(slot), 0.1).onComplete([card] {
      if (card) card->onMoveComplete();
    });
  } else {
    seat->addCard(card);
    startRoundSequence(dealToAI(card, seat->mSeatID, 0.1));
  }
  co_await platform::wait(0.11);
}

platform::Sequence GameManager::dealToAI(CardRef card, int seatID, double duration) {
  co_await platform::wait(0.01);
  SeatView* seat = nullptr;
  for (SeatView& p : mPlayers)
    if (p.mSeatID == seatID) seat = &p;
  if (!card || !seat || !seat->mSeatPosition) co_return;
  DeckView::turnFaceDown(*card);
  if (mJokerCard && card->mCard.mFaceValue == mCutJoker.faceValue()) card->showJokerIcon();
  card->mIsDraggable = false;
  card->mIsPlayerCard = false;
  seat->mIsCardTaken = true;
  Object& cardObject = card->object();
  cardObject.setActive(true);
  ObjectRef position = seat->mSeatPosition;
  const Vec3 target = position->position() - Vec3{0, 50, 0};
  platform::tweenMove(cardObject, target, duration).onComplete([card, position] {
    if (!card || !position) return;
    card->object().setParent(position.get(), true);
    card->object().setActive(false);
    card->onOpponentMoveComplete();
  });
  if (!mDealing) playSound(CARD_DEAL_SOUND);
}

void GameManager::onCardDealComplete(CardView* card) {
  // A card that left the hand before its move ended (discarded at once) stays where it went.
  if (!card || !mPlayerTarget || !card->mIsPlayerCard) return;
  if (card->object().parent() != mPlayerTarget.get()) card->object().setParent(mPlayerTarget.get(), true);
  if (!card->mIsFaceUpdated) rotateCard(card);
}

void GameManager::onOpponentCardDealComplete(CardView* card) {
  if (card) DeckView::turnFaceDown(*card);
}

void GameManager::onRotationComplete(CardView* card) {
  if (card) card->changeFace();
}

void GameManager::rotateCard(CardRef card) {
  if (!card) return;
  Object& cardObject = card->object();
  platform::tweenRotate(cardObject, {0, 90, 0}, 0.2).onComplete([card] {
    if (!card) return;
    card->setFaceVisible();
    card->mIsFaceUpdated = true;
    platform::tweenRotate(card->object(), {0, 0, 0}, 0.4).onComplete([card] {
      if (card) card->onRotationCompleted();
    });
  });
}

platform::Sequence GameManager::dealOpenCard() {
  CardView* raw = mCardsDeck ? mCardsDeck->getCard() : nullptr;
  CardRef card = raw;
  if (!card || !mDeck || !mDiscardArea) co_return;
  DeckView::turnFaceUp(*card);
  Object& cardObject = card->object();
  placeAtClosedDeck(cardObject);
  cardObject.setParent(mDiscardArea.get(), true);
  card->mIsDeckCard = false;
  card->mIsDraggable = false;
  card->mIsPlayerCard = false;
  card->mIsDiscardCard = true;
  card->mOpenCard = true;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.4);
  cardObject.setActive(true);
  co_await platform::wait(0.41);
  if (card) mDiscardCard = card;
}

platform::Sequence GameManager::dealJoker() {
  CardView* raw = mCardsDeck ? mCardsDeck->getCard() : nullptr;
  CardRef card = raw;
  if (!card || !mDeck || !mJokerTarget) co_return;
  DeckView::turnFaceUp(*card);
  Object& cardObject = card->object();
  placeAtClosedDeck(cardObject);
  cardObject.setParent(mJokerTarget.get(), false);
  const Vec3 area = mJokerTarget->localPosition();
  cardObject.setLocalPosition({area.x, area.y, 0});
  // It lies as the joker area does: no turn of its own inside the turned area.
  cardObject.setLocalRotation({0, 0, 0});
  card->mIsDeckCard = false;
  card->mIsDraggable = false;
  card->mIsPlayerCard = false;
  card->mIsDiscardCard = false;
  card->mOpenCard = true;
  cardObject.setActive(true);
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.4);
  mJokerCardObject = card;
  mCutJoker = CutJoker::fromCard(card->mCard);
  rummy::Card cut = card->mCard;
  if (cut.mFaceValue < 0) {
    cut.mFaceValue = 2;
    cut.mValue = 2;
  }
  mJokerCard = cut;
  co_await platform::wait(0.41);
}

platform::Sequence GameManager::markJokers() {
  co_await platform::wait(0.05);
  if (SeatView* local = localPlayer()) {
    for (CardRef& card : local->mCards)
      if (card && mJokerCard && card->mCard.mFaceValue == mCutJoker.faceValue()) card->showJokerIcon();
  }
  if (mDiscardCard && mJokerCard && mDiscardCard->mCard.mFaceValue == mCutJoker.faceValue())
    mDiscardCard->showJokerIcon();
  co_await platform::wait(0.05);
  setButton(mSortBtn, true);
}

void GameManager::dealTopCard() {
  CardView* raw = mCardsDeck ? mCardsDeck->getCard() : nullptr;
  if (!raw) {
    refillClosedDeck();
    raw = mCardsDeck ? mCardsDeck->getCard() : nullptr;
  }
  if (!raw || !mDeck) {
    // No closed deck left at all: the last top card is in a hand now and must never be handed out again.
    mTopCard = {};
    return;
  }
  CardRef card = raw;
  Object& cardObject = card->object();
  placeAtClosedDeck(cardObject);
  card->mIsDeckCard = true;
  card->mIsPlayerCard = false;
  card->mIsDraggable = false;
  if (mJokerCard && card->mCard.mFaceValue == mCutJoker.faceValue()) card->showJokerIcon();
  DeckView::turnFaceDown(*card);
  cardObject.setActive(true);
  mTopCard = card;
}

void GameManager::refillClosedDeck() {
  if (!mCardsDeck || !mDiscardArea) return;
  std::vector<std::string> pile;
  std::vector<Object*> pileObjects;
  for (Object* child : mDiscardArea->children()) {
    CardView* card = child->getComponent<CardView>();
    if (!card || card == mDiscardCard.get() || card == mClosingCardObject.get()) continue;
    pile.push_back(card->mCard.toCode());
    pileObjects.push_back(child);
  }
  if (pile.empty()) return;
  for (Object* object : pileObjects) object->destroyImmediate();
  std::vector<std::string> order =
      round::ClosedDeckRefill::shuffledPile(std::move(pile), mRoundDeckOrder, mDeckRefills);
  mDeckRefills += 1;
  auto& list = mCardsDeck->mList;
  list.mDeck.insert(list.mDeck.end(), order.begin(), order.end());
  platform::logInfo("closed deck refilled with " + std::to_string(order.size()) + " cards from the pile");
  showHint("The closed deck was empty: the discard pile is shuffled into a new deck", 2.0);
}

void GameManager::addToPlayerCard(CardRef card) {
  SeatView* local = localPlayer();
  if (!card || !local) return;
  const bool takes = local->mCards.size() <= 13 && mDeck && mPlayerTarget;
  if (takes && !mPresentingTimeOut && !roundAccepts(round::TakeDeckTop{local->mID})) {
    moveCardBackToDeck(card);
    return;
  }
  if (takes) {
    Object& cardObject = card->object();
    placeAtClosedDeck(cardObject);
    if (Object* table = mDeck->parent()) cardObject.setParent(table, true);
    cardObject.setActive(true);
    DeckView::turnFaceDown(*card);
    cardObject.setParent(mPlayerTarget.get(), true);
    const int slot = static_cast<int>(local->mCards.size());
    const bool fromDeck = card->mIsDeckCard;
    card->mIsDraggable = true;
    card->mIsPlayerCard = true;
    card->mIsDeckCard = false;
    card->mIsDiscardCard = false;
    local->addCard(card);
    local->mIsCardTaken = true;
    cardObject.setAsLastSibling();
    platform::tweenMoveLocal(cardObject, slotPosition(slot), 0.15).onComplete([this, card, fromDeck] {
      if (!card) return;
      card->onMoveComplete();
      if (fromDeck) rotateCard(card);
    });
    if (fromDeck) {
      if (mTopCard.get() == card.get()) mTopCard = {};
      dealTopCard();
    }
    playSound(CARD_DRAW_SOUND);
    setButton(mSortBtn, true);
    if (local->mCards.size() > 13) CardView::mSelectable = true;
    if (playsOnline()) mSession->onDeckCardTaken(local->mID);
  }
  makeCardsDraggable(*local, true);
}

void GameManager::addDeckCard(int seatID) {
  if (!mTopCard || !mDeck || !roundAccepts(round::TakeDeckTop{seatID})) return;
  CardRef card = mTopCard;
  placeAtClosedDeck(card->object());
  card->object().setActive(true);
  mTopCard = {};
  startRoundSequence(dealCard(seatID, card));
  dealTopCard();
}

void GameManager::makeCardsDraggable(SeatView& player, bool state) {
  for (CardRef& card : player.mCards)
    if (card) card->mIsDraggable = state;
}

void GameManager::makeCardsDraggable(CardRef card, bool state, bool delay) {
  if (delay) {
    startSequence(makeCardsDraggableLater(card, state));
    return;
  }
  SeatView* local = localPlayer();
  if (!local) return;
  for (CardRef& held : local->mCards)
    if (held && held.get() != card.get()) held->mIsDraggable = state;
}

platform::Sequence GameManager::makeCardsDraggableLater(CardRef card, bool state) {
  co_await platform::wait(0.3);
  SeatView* local = localPlayer();
  if (!local) co_return;
  for (CardRef& held : local->mCards)
    if (held && held.get() != card.get()) held->mIsDraggable = state;
}

void GameManager::makeDiscardAndDeckCardsDraggable(bool state) {
  if (mDiscardCard) mDiscardCard->mIsDraggable = state;
  if (mDeck) {
    for (Object* child : mDeck->children())
      if (CardView* card = child->getComponent<CardView>()) card->mIsDraggable = state;
  }
  if (mTopCard) mTopCard->mIsDraggable = state;
}

}  // namespace rummy::table

// The deal, the card movements out of the closed deck, the flips of local cards and the draggable
// switches.

#include "hand/HandLayout.h"
#include "platform/core/Engine.h"
#include "platform/core/HorizontalLayoutGroup.h"
#include "platform/core/Log.h"
#include "platform/core/Tween.h"
#include "profile/Constants.h"
#include "table/GameManager.h"

namespace rummy::table {

using platform::Object;
using platform::Vec3;

platform::Vec3 GameManager::slotPosition(int slot) const {
  const Vec3 container = mPlayerTarget ? mPlayerTarget->localPosition() : Vec3{};
  return hand::HandLayout::forCanvas(engine().canvas()).slot(slot, container);
}

platform::Sequence GameManager::dealCardsEx(std::vector<round::Event> deal) {
  mGameBegun = true;
  mDealing = true;
  mGameFinished = false;
  if (mPlayerTarget)
    if (auto* layout = mPlayerTarget->getComponent<platform::HorizontalLayoutGroup>())
      layout->setEnabled(false);
  for (SeatView& seat : mPlayers) fillProfilePanel(seat);

  // The round dealt every card at once; the table shows the hands card by card, then the open card and
  // the cut joker.
  std::optional<rummy::Card> open, joker;
  for (const round::Event& event : deal) {
    const auto* moved = std::get_if<round::CardMoved>(&event);
    if (!moved || !mCardsDeck) continue;
    if (moved->to.zone == round::Zone::OpenPile) open = moved->card;
    if (moved->to.zone == round::Zone::CutJoker) joker = moved->card;
    if (moved->to.zone != round::Zone::Hand) continue;
    startRoundSequence(dealCard(moved->to.seat, &showCard(moved->card)));
    co_await platform::wait(0.07);
  }
  co_await platform::wait(0.5);
  if (open) startRoundSequence(dealOpenCard(&showCard(*open)));
  co_await platform::wait(0.5);
  if (joker) startRoundSequence(dealJoker(&showCard(*joker)));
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
    const std::vector<CardRef> hand = handViews(seatID);
    const int slot = static_cast<int>(std::find(hand.begin(), hand.end(), card) - hand.begin());
    cardObject.setParent(mPlayerTarget.get(), true);
    card->mIsDraggable = false;
    playSound(CARD_DEAL_SOUND);
    platform::TweenHandle move = platform::tweenMoveLocal(cardObject, slotPosition(slot), 0.1);
    move.onComplete([card] {
      if (card) card->onMoveComplete();
    });
    co_await move;
  } else {
    co_await dealToAI(card, seat->mSeatID, 0.1);
  }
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
  Object& cardObject = card->object();
  cardObject.setActive(true);
  ObjectRef position = seat->mSeatPosition;
  const Vec3 target = position->position() - Vec3{0, 50, 0};
  if (!mDealing) playSound(CARD_DEAL_SOUND);
  platform::TweenHandle move = platform::tweenMove(cardObject, target, duration);
  move.onComplete([card, position] {
    if (!card || !position) return;
    card->object().setParent(position.get(), true);
    card->object().setActive(false);
    card->onOpponentMoveComplete();
  });
  co_await move;
}

void GameManager::onCardDealComplete(CardView* card) {
  // A card that left the hand before its move ended (discarded at once) stays where it went.
  if (!card || !mPlayerTarget || !isLocalHandCard(*card)) return;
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

platform::Sequence GameManager::dealOpenCard(CardRef card) {
  if (!card || !mDeck || !mDiscardArea) co_return;
  DeckView::turnFaceUp(*card);
  Object& cardObject = card->object();
  placeAtClosedDeck(cardObject);
  cardObject.setParent(mDiscardArea.get(), true);
  card->mIsDraggable = false;
  cardObject.setActive(true);
  co_await platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.4);
}

platform::Sequence GameManager::dealJoker(CardRef card) {
  if (!card || !mDeck || !mJokerTarget) co_return;
  DeckView::turnFaceUp(*card);
  Object& cardObject = card->object();
  placeAtClosedDeck(cardObject);
  cardObject.setParent(mJokerTarget.get(), false);
  const Vec3 area = mJokerTarget->localPosition();
  cardObject.setLocalPosition({area.x, area.y, 0});
  // It lies as the joker area does: no turn of its own inside the turned area.
  cardObject.setLocalRotation({0, 0, 0});
  card->mIsDraggable = false;
  cardObject.setActive(true);
  mCutJoker = CutJoker::fromCard(card->mCard);
  rummy::Card cut = card->mCard;
  if (cut.mFaceValue < 0) {
    cut.mFaceValue = 2;
    cut.mValue = 2;
  }
  mJokerCard = cut;
  co_await platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.4);
}

platform::Sequence GameManager::markJokers() {
  co_await platform::wait(0.05);
  for (CardRef& card : handViews(localSeatID()))
    if (card && mJokerCard && card->mCard.mFaceValue == mCutJoker.faceValue()) card->showJokerIcon();
  if (CardRef open = openCardView(); open && mJokerCard && open->mCard.mFaceValue == mCutJoker.faceValue())
    open->showJokerIcon();
  co_await platform::wait(0.05);
  setButton(mSortBtn, true);
}

void GameManager::dealTopCard() {
  const round::Round* model = roundModel();
  const std::optional<rummy::Card> top = model ? model->deckTop() : std::nullopt;
  // No closed deck left at all: the last top card is in a hand now.
  if (!top || !mDeck || !mCardsDeck) return;
  CardView& card = showCard(*top);
  Object& cardObject = card.object();
  placeAtClosedDeck(cardObject);
  card.mIsDraggable = false;
  if (mJokerCard && card.mCard.mFaceValue == mCutJoker.faceValue()) card.showJokerIcon();
  DeckView::turnFaceDown(card);
  cardObject.setActive(true);
}

void GameManager::presentRefill(const round::Outcome& outcome) {
  int refilled = 0;
  for (const round::Event& event : outcome.events) {
    if (const auto* moved = std::get_if<round::CardMoved>(&event);
        moved && moved->to.zone == round::Zone::ClosedDeck) {
      // The pile's cards go back face down under the deck: their views leave the table.
      if (CardView* view = cardView(moved->card)) view->object().destroyImmediate();
      mCardViews.erase(moved->card.toCode());
    }
    if (const auto* refill = std::get_if<round::DeckRefilled>(&event)) refilled = refill->cards;
  }
  if (refilled == 0) return;
  platform::logInfo("closed deck refilled with " + std::to_string(refilled) + " cards from the pile");
  showHint("The closed deck was empty: the discard pile is shuffled into a new deck", 2.0);
}

void GameManager::makeCardsDraggable(SeatView& player, bool state) {
  for (CardRef& card : handViews(player.mID))
    if (card) card->mIsDraggable = state;
}

void GameManager::makeCardsDraggable(CardRef card, bool state, bool delay) {
  if (delay) {
    startSequence(makeCardsDraggableLater(card, state));
    return;
  }
  for (CardRef& held : handViews(localSeatID()))
    if (held && held.get() != card.get()) held->mIsDraggable = state;
}

platform::Sequence GameManager::makeCardsDraggableLater(CardRef card, bool state) {
  co_await platform::wait(0.3);
  for (CardRef& held : handViews(localSeatID()))
    if (held && held.get() != card.get()) held->mIsDraggable = state;
}

void GameManager::makeDiscardAndDeckCardsDraggable(bool state) {
  if (CardRef open = openCardView()) open->mIsDraggable = state;
  if (CardRef top = deckTopView()) top->mIsDraggable = state;
}

}  // namespace rummy::table

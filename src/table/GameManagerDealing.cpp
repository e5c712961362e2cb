// The card movements of the deal and out of the closed deck, the flips of local cards and the draggable
// switches: the view operations the presenter shows the round's moves with.

#include "hand/HandLayout.h"
#include "platform/core/Engine.h"
#include "platform/core/Tween.h"
#include "profile/Constants.h"
#include "table/GameManager.h"

namespace rummy::table {

using platform::Object;
using platform::Vec3;

// The layout is worked out from the current canvas on each call, so a position should not be kept
// across a change of canvas. Without a player target the container offset counts as zero.
platform::Vec3 GameManager::slotPosition(int slot) const {
  const Vec3 container = mWidgets.mPlayerTarget ? mWidgets.mPlayerTarget->localPosition() : Vec3{};
  return hand::HandLayout::forCanvas(engine().canvas()).slot(slot, container);
}

// Where every card's movement out of the closed deck starts: at the deck, unscaled.
void GameManager::placeAtClosedDeck(Object& cardObject) {
  // The deck is used without a test, so callers check mDeck first. Position and scale are set
  // after the new parent because both are relative to it.
  cardObject.setParent(mWidgets.mDeck.get(), false);
  cardObject.setLocalPosition({0, 0, 0});
  cardObject.setLocalScale(1.0f);
}

// Ends when the card's movement has ended, so a caller that awaits it deals card by card. The
// local seat's card goes to its slot in the hand; any other seat's card is handed to dealToAI.
platform::Sequence GameManager::dealCard(int seatID, CardRef card) {
  SeatView* seat = findPlayer(seatID);
  if (!card || !seat || !mWidgets.mDeck) co_return;
  Object& cardObject = card->object();
  placeAtClosedDeck(cardObject);
  if (Object* table = mWidgets.mDeck->parent()) cardObject.setParent(table, true);
  cardObject.setActive(true);
  DeckView::turnFaceDown(*card);
  if (seat->isLocal() && mWidgets.mPlayerTarget) {
    const std::vector<CardRef> hand = handViews(seatID);
    // The slot is read from the model's hand, so the round must have accepted the card before this
    // runs. A card not found there gets the index one past the last view.
    const int slot = static_cast<int>(std::find(hand.begin(), hand.end(), card) - hand.begin());
    cardObject.setParent(mWidgets.mPlayerTarget.get(), true);
    card->mIsDraggable = false;
    playSound(CARD_DEAL_SOUND);
    platform::TweenHandle move = platform::tweenMoveLocal(cardObject, slotPosition(slot), 0.1);
    // The view can be destroyed while the tween runs, so the callback tests its ref again.
    move.onComplete([card] {
      if (card) card->onMoveComplete();
    });
    co_await move;
  } else {
    co_await dealToAI(card, seat->mSeatID, 0.1);
  }
}

// The seat is matched on mSeatID, not mID, which is why dealCard passes seat->mSeatID. The search
// comes after the short wait, so a seat that has gone by then ends the move quietly.
platform::Sequence GameManager::dealToAI(CardRef card, int seatID, double duration) {
  co_await platform::wait(0.01);
  SeatView* seat = nullptr;
  for (SeatView& p : mPlayers)
    if (p.mSeatID == seatID) seat = &p;
  if (!card || !seat || !seat->mSeatPosition) co_return;
  DeckView::turnFaceDown(*card);
  if (marksJoker(card->mCard)) card->showJokerIcon();
  card->mIsDraggable = false;
  Object& cardObject = card->object();
  cardObject.setActive(true);
  // The callback keeps a ref to the position object instead of the pointer into mPlayers, so it
  // does not depend on that list staying unchanged during the move.
  ObjectRef position = seat->mSeatPosition;
  const Vec3 target = position->position() - Vec3{0, 50, 0};
  // During the deal this sound is left out; a single draw outside it is heard.
  if (!mDealing) playSound(CARD_DEAL_SOUND);
  platform::TweenHandle move = platform::tweenMove(cardObject, target, duration);
  move.onComplete([card, position] {
    if (!card || !position) return;
    // Once it arrives, the card becomes a child of the seat and is hidden, so opponents' hands do
    // not pile up on the table.
    card->object().setParent(position.get(), true);
    card->object().setActive(false);
    card->onOpponentMoveComplete();
  });
  co_await move;
}

void GameManager::onCardDealComplete(CardView* card) {
  // A card that left the hand before its move ended (discarded at once) stays where it went.
  if (!card || !mWidgets.mPlayerTarget || !isLocalHandCard(*card)) return;
  if (card->object().parent() != mWidgets.mPlayerTarget.get())
    card->object().setParent(mWidgets.mPlayerTarget.get(), true);
  // mIsFaceUpdated is set by rotateCard at half turn, so a card that has already been flipped is
  // not flipped again.
  if (!card->mIsFaceUpdated) rotateCard(card);
}

void GameManager::onOpponentCardDealComplete(CardView* card) {
  if (card) DeckView::turnFaceDown(*card);
}

void GameManager::onRotationComplete(CardView* card) {
  if (card) card->changeFace();
}

// Flips in two halves: 0.2 to stand edge-on at 90 degrees, then 0.4 back to 0. The face is
// switched between them, when the card shows no surface and the change is not seen. Each callback
// tests the card again because it may have been destroyed meanwhile.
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
  if (!card || !mWidgets.mDeck || !mWidgets.mDiscardArea) co_return;
  DeckView::turnFaceUp(*card);
  Object& cardObject = card->object();
  // The card is put at the deck first and then moved under the discard area, so that the slide to
  // the area's centre has the deck as its start.
  placeAtClosedDeck(cardObject);
  cardObject.setParent(mWidgets.mDiscardArea.get(), true);
  card->mIsDraggable = false;
  cardObject.setActive(true);
  co_await platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.4);
}

platform::Sequence GameManager::dealJoker(CardRef card) {
  if (!card || !mWidgets.mDeck || !mWidgets.mJokerTarget) co_return;
  DeckView::turnFaceUp(*card);
  Object& cardObject = card->object();
  placeAtClosedDeck(cardObject);
  cardObject.setParent(mWidgets.mJokerTarget.get(), false);
  const Vec3 area = mWidgets.mJokerTarget->localPosition();
  // The new parent makes the deck position meaningless, so a start is set here: the area's own
  // local position used as an offset inside it. With the area at (120, 40), the card starts at
  // (120, 40, 0) and slides to the centre.
  cardObject.setLocalPosition({area.x, area.y, 0});
  // It lies as the joker area does: no turn of its own inside the turned area.
  cardObject.setLocalRotation({0, 0, 0});
  card->mIsDraggable = false;
  cardObject.setActive(true);
  co_await platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.4);
}

// Run this after the cut card has its view, since marksJoker answers false for every card before
// that. Sorting is opened last, once the icons are on.
platform::Sequence GameManager::markJokers() {
  co_await platform::wait(0.05);
  for (CardRef& card : handViews(localSeatID()))
    if (card && marksJoker(card->mCard)) card->showJokerIcon();
  if (CardRef open = openCardView(); open && marksJoker(open->mCard)) open->showJokerIcon();
  co_await platform::wait(0.05);
  setButton(mWidgets.mSortBtn, true);
}

void GameManager::dealTopCard() {
  const round::Round* model = roundModel();
  const std::optional<rummy::Card> top = model ? model->deckTop() : std::nullopt;
  // No closed deck left at all: the last top card is in a hand now.
  if (!top || !mWidgets.mDeck || !mWidgets.mCardsDeck) return;
  // showCard and not cardView, because the new top card may not have been shown before and needs a
  // view now.
  CardView& card = showCard(*top);
  Object& cardObject = card.object();
  placeAtClosedDeck(cardObject);
  card.mIsDraggable = false;
  if (marksJoker(card.mCard)) card.showJokerIcon();
  DeckView::turnFaceDown(card);
  cardObject.setActive(true);
}

void GameManager::makeCardsDraggable(SeatView& player, bool state) {
  for (CardRef& card : handViews(player.mID))
    if (card) card->mIsDraggable = state;
}

// Switches the local hand except for the given card, which keeps its state. With an empty card,
// every held view is switched.
void GameManager::makeCardsDraggable(CardRef card, bool state, bool delay) {
  if (delay) {
    startSequence(makeCardsDraggableLater(card, state));
    return;
  }
  for (CardRef& held : handViews(localSeatID()))
    if (held && held.get() != card.get()) held->mIsDraggable = state;
}

platform::Sequence GameManager::makeCardsDraggableLater(CardRef card, bool state) {
  // The hand is read after the wait, so cards drawn or discarded in the meantime are taken into
  // account.
  co_await platform::wait(0.3);
  for (CardRef& held : handViews(localSeatID()))
    if (held && held.get() != card.get()) held->mIsDraggable = state;
}

void GameManager::makeDiscardAndDeckCardsDraggable(bool state) {
  if (CardRef open = openCardView()) open->mIsDraggable = state;
  if (CardRef top = deckTopView()) top->mIsDraggable = state;
}

}  // namespace rummy::table

// The local user's taps, discards and takes, the card placements on the pile and the deck, the sort and
// the groups with their markers.

#include <algorithm>

#include "art/CardFacePainter.h"
#include "hand/HandLayout.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/Tween.h"
#include "rules/Player.h"
#include "rules/PlayerRules.h"
#include "table/GameManager.h"

namespace rummy::table {

using hand::HandLayout;
using platform::Object;

// ---- taps ------------------------------------------------------------------------------------------------

void GameManager::selectCard(CardRef card) {
  // In show mode taps gather any number of cards; otherwise at most one stays selected, and a
  // second tap on it clears the selection. While a card is selected the hand cannot be dragged.
  SeatView* local = localPlayer();
  if (!card || !local || !CardView::mSelectable || !isLocalHandCard(*card)) return;
  if (!mSelectedCards.empty()) makeCardsDraggable(*local, false);
  if (mShowMode) {
    makeCardsDraggable(*local, false);
    // select() toggles the card and tells whether it is now selected, so the list follows its
    // answer.
    if (card->select()) {
      mSelectedCards.push_back(card);
    } else {
      std::erase(mSelectedCards, card);
    }
    return;
  }
  // Read before the loop below, which also deselects the tapped card if it was selected. Read
  // afterwards, it would be false and a second tap would select the card again.
  const bool wasSelected = card->mSelected;
  for (CardRef& selected : mSelectedCards)
    if (selected && selected->mSelected) selected->select();
  mSelectedCards.clear();
  if (!wasSelected) {
    card->select();
    mSelectedCards.push_back(card);
  }
  // Showing needs one chosen card and more than 13 in hand, that is, a card drawn on top of the
  // 13. With one card selected and 13 held, neither branch runs and both buttons stay as they are.
  if (mSelectedCards.size() == 1 && handSize() > 13) {
    setButton(mShowBtn, true);
    setButton(mSortBtn, false);
  } else if (mSelectedCards.empty()) {
    setButton(mShowBtn, false);
    setButton(mSortBtn, true);
  }
  makeCardsDraggable(*local, mSelectedCards.empty());
}

// ---- the local takes and discard -------------------------------------------------------------------------

bool GameManager::takeDeckTop(CardRef card) {
  // The card only has to exist; which card is drawn is settled by the round model, not by the view
  // passed in.
  const round::TakeDeckTop take{localSeatID()};
  if (!card || !mDeck || !mPlayerTarget || !roundAllows(take)) return false;
  mPresenter.present(roundSend(take));
  return true;
}

bool GameManager::takeOpenCard(CardRef card, int slot) {
  // The upper bound is the hand size itself, which means after the last card. With 13 cards, slot
  // 20 becomes 13 and slot -1 becomes 0.
  const round::TakeOpenCard take{localSeatID(), std::clamp(slot, 0, handSize())};
  if (!card || !mPlayerTarget || !roundAllows(take)) return false;
  mPresenter.present(roundSend(take), {.placed = true});
  return true;
}

bool GameManager::discardFromHand(CardRef card) {
  // The default card merely lets the command be built when the ref is empty; the test below
  // returns before it could be sent.
  const round::Discard discard{localSeatID(), card ? card->mCard : rummy::Card{}};
  if (!card || !roundAllows(discard)) return false;
  mPresenter.present(roundSend(discard));
  return true;
}

// Any destination other than the open pile is reported as a take, so pass in draws and discards,
// not other moves. The flag of localTook is true when the card did not come from the closed deck.
void GameManager::relayLocalMove(const round::CardMoved& moved) {
  const int localId = localSeatID();
  if (moved.to.zone == round::Zone::OpenPile)
    tableSession().discarded(localId, moved.card);
  else
    tableSession().localTook(localId, moved.from.zone != round::Zone::ClosedDeck);
}

// ---- placements ------------------------------------------------------------------------------------------

void GameManager::discardCard(CardRef card) {
  if (!card || !mDiscardArea) return;
  Object& cardObject = card->object();
  cardObject.setActive(true);
  DeckView::turnFaceUp(*card);
  card->setSelected(false);
  // The new parent comes before scale, rotation and tween, as these are local values and would
  // otherwise be relative to the old one.
  cardObject.setParent(mDiscardArea.get(), true);
  cardObject.setLocalScale(1.0f);
  cardObject.setLocalRotation({0, 0, 0});
  card->mIsDraggable = false;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.45);
  if (marksJoker(card->mCard)) card->showJokerIcon();
  playSound(CARD_DROP_SOUND);
}

// Unlike discardCard, this leaves the card's face and rotation as they are and adds no joker icon.
void GameManager::closeCard(CardRef card) {
  if (!card || !mDiscardArea) return;
  Object& cardObject = card->object();
  cardObject.setActive(true);
  card->setSelected(false);
  cardObject.setParent(mDiscardArea.get(), true);
  cardObject.setLocalScale(1.0f);
  card->mIsDraggable = false;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.45);
  playSound(CARD_DROP_SOUND);
}

// Only the view moves here; the round is not told. The card stays draggable, so it can be picked
// up again, and the selection and the show button are reset.
void GameManager::moveCardToDiscardArea(CardRef card) {
  if (!card || !mDiscardArea) return;
  Object& cardObject = card->object();
  cardObject.setLocalScale(1.0f);
  cardObject.setParent(mDiscardArea.get(), true);
  card->mIsDraggable = true;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.4);
  mSelectedCards.clear();
  setButton(mShowBtn, false);
  // Reparenting changes the order among the pile's children, so the round's open card is put last
  // again to lie on top.
  if (CardRef open = openCardView()) open->object().setAsLastSibling();
}

// The counterpart for the closed deck: the card is turned face down before it slides back, and it
// stays draggable. The round model is not changed.
void GameManager::moveCardBackToDeck(CardRef card) {
  if (!card || !mDeck) return;
  DeckView::turnFaceDown(*card);
  Object& cardObject = card->object();
  cardObject.setActive(true);
  cardObject.setParent(mDeck.get(), true);
  cardObject.setLocalScale(1.0f);
  card->mIsDraggable = true;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.45);
  mSelectedCards.clear();
  setButton(mShowBtn, false);
}

// ---- order and sort --------------------------------------------------------------------------------------

platform::Sequence GameManager::sortAndSwapCardPositions() {
  // Brings the views in line with the model's hand, so the new order must already be accepted by
  // the round.
  const int localId = localSeatID();
  const std::vector<CardRef> hand = handViews(localId);
  for (std::size_t i = 0; i < hand.size(); ++i) {
    const CardRef& card = hand[i];
    if (!card) continue;
    // Later siblings are drawn over earlier ones, so the index has to follow the hand order for
    // the cards to overlap properly.
    card->object().setSiblingIndex(static_cast<int>(i));
    platform::tweenMoveLocal(card->object(), slotPosition(static_cast<int>(i)), 0.55);
    card->object().setActive(true);
  }
  co_await platform::nextFrame();
  // Looked up after the frame's wait, because the seat may have left while the sequence was
  // suspended.
  SeatView* local = findPlayer(localId);
  if (!local) co_return;
  if (handSize() > 13) CardView::mSelectable = true;
  if (local->mIsTurn) makeCardsDraggable(*local, true);
}

void GameManager::onSort() {
  setButton(mSortBtn, false);
  sort();
}

void GameManager::sort() {
  const round::Round* model = roundModel();
  const int localId = localSeatID();
  if (!model || !model->hasSeat(localId)) return;
  // A scratch player, used for its sort. The model's own hand changes through the Reorder command,
  // and the views follow when the presenter shows the outcome.
  rummy::Player hand;
  hand.mCards = model->hand(localId);
  hand.sort(model->cutJoker());
  const round::Reorder reorder{localId, hand.mCards};
  if (roundAllows(reorder)) mPresenter.present(roundSend(reorder));
}

void GameManager::moveInHand(CardRef card, int slot) {
  const round::Round* model = roundModel();
  const int localId = localSeatID();
  if (!card || !model || !model->hasSeat(localId)) return;
  std::vector<rummy::Card> order = model->hand(localId);
  const auto found = std::find(order.begin(), order.end(), card->mCard);
  if (found == order.end()) return;
  order.erase(found);
  // The slot counts places after the card has been taken out. Moving A to slot 2 in A B C D leaves
  // B C D and gives B C A D. In a hand of 13 the limit is therefore 12, the last place.
  order.insert(order.begin() + std::clamp(slot, 0, static_cast<int>(order.size())), card->mCard);
  const round::Reorder reorder{localId, std::move(order)};
  if (roundAllows(reorder)) mPresenter.present(roundSend(reorder), {.placed = true});
}

// ---- groups ----------------------------------------------------------------------------------------------

void GameManager::onGroup() {
  if (mSelectedCards.size() < 3) {
    showHint("Select at least 3 cards to group", 2.5);
    return;
  }
  group();
  // Cleared after group(), which reads the selected cards from this list.
  mSelectedCards.clear();
}

void GameManager::group() {
  const int localId = localSeatID();
  if (!mPlayerTarget) return;
  std::vector<rummy::Card> chosen;
  for (const CardRef& card : mSelectedCards)
    if (card) chosen.push_back(card->mCard);
  // The outcome goes to the presenter whether or not the round accepted the group.
  mPresenter.present(roundSend(round::Group{localId, chosen}));
}

// Rebuilds all markers from nothing. The old ones go first, even when the hand is empty and no new
// ones follow. The groups are laid from left to right in the order given, so they should match the
// order of the cards in the hand.
void GameManager::layGroupMarkers(const std::vector<std::vector<rummy::Card>>& groups, int handSize) {
  for (ObjectRef& marker : mGroupImgs)
    if (marker) marker->destroyImmediate();
  mGroupImgs.clear();
  const round::Round* model = roundModel();
  if (!model || !mPlayerTarget || !mGroupMarkerTemplate || handSize == 0) return;
  // The first child is taken to be a card and gives the height of the row. This holds because the
  // old markers are already destroyed and new ones are placed last among the children.
  Object* first = mPlayerTarget->child(0);
  const float y = (first ? first->localPosition().y : 0.0f) - HandLayout::MARKER_Y_BELOW_CARDS;
  const float z = first ? first->localPosition().z : 0.0f;
  float x = HandLayout::MARKER_FIRST_X;
  int grouped = 0;
  for (const std::vector<rummy::Card>& g : groups) grouped += static_cast<int>(g.size());
  // Groups of 3, 4, 3 and 3 cover a hand of 13, so the flag is set; the last marker then gets the
  // width for a group that ends the hand. With one card left over, every marker gets the ordinary
  // width.
  const bool allGrouped = grouped == handSize;
  for (std::size_t j = 0; j < groups.size(); ++j) {
    const Meld meld(groups[j]);
    Object& marker = mGroupMarkerTemplate(*mPlayerTarget);
    const bool last = j + 1 == groups.size();
    const float width = HandLayout::markerWidth(meld.getCardCount(), last && allGrouped);
    marker.setLocalScale(1.0f);
    marker.setSize({width, HandLayout::MARKER_HEIGHT});
    // The marker's origin is its left end; its bar hangs just below the cards.
    if (Object* bar = marker.findChild("bar")) {
      // A little shorter than the marker, so that neighbouring groups show as separate bars.
      bar->setSize({width - 16.0f, HandLayout::MARKER_HEIGHT});
      // MARKER_Y_BELOW_CARDS cancels out against the marker's own offset, which leaves the bar 14
      // below half a card height from the first card's position. Changing that constant moves the
      // marker but not the bar.
      bar->setLocalPosition(
          {width / 2.0f, -(art::CARD_HEIGHT / 2.0f - HandLayout::MARKER_Y_BELOW_CARDS) - 14.0f, 0});
      if (auto* image = bar->getComponent<platform::Image>())
        image->color = getMeldColor(PlayerRules::isValidMeldGroup(meld, model->cutJoker()));
    }
    marker.setName(meld.toString());
    marker.setLocalPosition({x, y, z});
    marker.setActive(true);
    mGroupImgs.push_back(&marker);
    marker.setAsLastSibling();
    // Markers overlap by 10 while their bars are 16 shorter, which leaves 6 between neighbouring
    // bars. A marker 200 wide at x = 0 puts the next one at 190.
    x = x + width - 10.0f;
  }
}

// Has to run before getMeldColor is used for markers. Sets and joker melds share one colour, so
// the bars do not tell them apart.
void GameManager::createColor() {
  mPureSequenceColor = platform::Color::rgba8(15, 125, 0, 255);
  mImpureSeqColor = platform::Color::rgba8(137, 137, 41, 255);
  mSetColor = platform::Color::rgba8(250, 100, 0, 255);
  mJokerMeldColor = platform::Color::rgba8(250, 100, 0, 255);
  mNonMeldColor = platform::Color::rgba8(249, 15, 15, 255);
}

platform::Color GameManager::getMeldColor(MeldState state) const {
  switch (state) {
    case MeldState::PURE_SEQ:
      return mPureSequenceColor;
    case MeldState::IMPURE_SEQ:
      return mImpureSeqColor;
    case MeldState::SET:
      return mSetColor;
    case MeldState::JOKER_MELD:
      return mJokerMeldColor;
    // Any state not named above counts as no meld and gets the red.
    default:
      return mNonMeldColor;
  }
}

}  // namespace rummy::table

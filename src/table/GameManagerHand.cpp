// The local user's taps, discards and takes, the card placements on the pile and the deck, the sort and
// the groups with their markers.

#include <algorithm>

#include "art/CardFacePainter.h"
#include "hand/HandGroups.h"
#include "hand/HandLayout.h"
#include "online/OnlineSession.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/Tween.h"
#include "rules/PlayerRules.h"
#include "table/GameManager.h"

namespace rummy::table {

using hand::HandLayout;
using platform::Object;

// ---- taps ------------------------------------------------------------------------------------------------

void GameManager::selectCard(CardRef card) {
  SeatView* local = localPlayer();
  if (!card || !local || !CardView::mSelectable || !card->mIsPlayerCard) return;
  if (!mSelectedCards.empty()) makeCardsDraggable(*local, false);
  if (mShowMode) {
    makeCardsDraggable(*local, false);
    if (card->select()) {
      mSelectedCards.push_back(card);
    } else {
      std::erase(mSelectedCards, card);
    }
    return;
  }
  const bool wasSelected = card->mSelected;
  for (CardRef& selected : mSelectedCards)
    if (selected && selected->mSelected) selected->select();
  mSelectedCards.clear();
  if (!wasSelected) {
    card->select();
    mSelectedCards.push_back(card);
  }
  if (mSelectedCards.size() == 1 && local->mCards.size() > 13) {
    setButton(mShowBtn, true);
    setButton(mSortBtn, false);
  } else if (mSelectedCards.empty()) {
    setButton(mShowBtn, false);
    setButton(mSortBtn, true);
  }
  makeCardsDraggable(*local, mSelectedCards.empty());
}

// ---- the local discard and takes -------------------------------------------------------------------------

void GameManager::discardPlayerCard(CardRef card) {
  SeatView* local = localPlayer();
  if (!card || !local) return;
  if (!mPresentingTimeOut && !roundAccepts(round::Discard{local->mID, card->mCard})) {
    // Not this seat's discard to make (the turn ran out meanwhile): the card goes back to its slot.
    startRoundSequence(sortAndSwapCardPositions());
    return;
  }
  setButton(mShowBtn, false);
  CardView::mSelectable = false;
  discardCard(card);
  local->discardCard(card);
  local->mIsCardTaken = false;
  local->mIsTurn = false;
  std::erase(mSelectedCards, card);
  stopTimer(local->mID);
  setButton(mLocalPlayerGlow, false);
  if (playsOnline())
    mSession->onCardDrop(local->mID, card->mCard);
  else
    startRoundSequence(changeTurn(local->mID));
}

void GameManager::onDiscardAdded(CardRef card) {
  SeatView* local = localPlayer();
  if (!card || !local) return;
  const auto slot = std::find(local->mCards.begin(), local->mCards.end(), card) - local->mCards.begin();
  if (!mPresentingTimeOut && !roundAccepts(round::TakeOpenCard{local->mID, static_cast<int>(slot)})) {
    std::erase(local->mCards, card);
    moveCardToDiscardArea(card);
    startRoundSequence(sortAndSwapCardPositions());
    return;
  }
  card->mIsDraggable = true;
  card->mIsPlayerCard = true;
  card->mIsDeckCard = false;
  card->mIsDiscardCard = false;
  card->mOpenCard = false;
  refreshOpenCard();
  setButton(mGroupBtn, false);
  setButton(mSortBtn, true);
  local->mIsCardTaken = true;
  if (local->mCards.size() > 13) CardView::mSelectable = true;
  makeCardsDraggable(*local, true);
  if (playsOnline()) mSession->discardCardTaken(local->mID);
}

void GameManager::takeOpenCard(CardRef card) {
  SeatView* local = localPlayer();
  if (!card || !local || !mPlayerTarget || local->mCards.size() > 13) return;
  const int slot = static_cast<int>(local->mCards.size());
  local->mCards.push_back(card);
  card->object().setParent(mPlayerTarget.get(), true);
  card->object().setSiblingIndex(slot);
  platform::tweenMoveLocal(card->object(), slotPosition(slot), 0.15);
  local->mIsCardTaken = true;
  makeDiscardAndDeckCardsDraggable(false);
  playSound(CARD_DRAW_SOUND);
  onDiscardAdded(card);
}

void GameManager::refreshOpenCard() {
  mDiscardCard = {};
  if (!mDiscardArea) return;
  const auto& children = mDiscardArea->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    CardView* card = (*it)->getComponent<CardView>();
    if (!card || card == mClosingCardObject.get() || !card->mIsDiscardCard) continue;
    card->mIsDraggable = false;
    mDiscardCard = card;
    return;
  }
}

// ---- placements ------------------------------------------------------------------------------------------

void GameManager::discardCard(CardRef card) {
  if (!card || !mDiscardArea) return;
  Object& cardObject = card->object();
  cardObject.setActive(true);
  DeckView::turnFaceUp(*card);
  card->setChildActive("colorTint", false);
  card->mSelected = false;
  card->state = false;
  cardObject.setParent(mDiscardArea.get(), true);
  cardObject.setLocalScale(1.0f);
  cardObject.setLocalRotation({0, 0, 0});
  card->mIsDraggable = false;
  card->mIsDiscardCard = true;
  card->mIsDeckCard = false;
  card->mIsPlayerCard = false;
  card->mOpenCard = true;
  card->mGroupId = -1;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.45);
  if (mJokerCard && card->mCard.mFaceValue == mCutJoker.faceValue()) card->showJokerIcon();
  mDiscardCard = card;
  playSound(CARD_DROP_SOUND);
}

void GameManager::closeCard(CardRef card) {
  if (!card || !mDiscardArea) return;
  Object& cardObject = card->object();
  cardObject.setActive(true);
  card->setChildActive("colorTint", false);
  card->mSelected = false;
  card->state = false;
  cardObject.setParent(mDiscardArea.get(), true);
  cardObject.setLocalScale(1.0f);
  card->mIsDraggable = false;
  card->mIsDiscardCard = true;
  card->mIsDeckCard = false;
  card->mIsPlayerCard = false;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.45);
  playSound(CARD_DROP_SOUND);
}

void GameManager::moveCardToDiscardArea(CardRef card) {
  if (!card || !mDiscardArea) return;
  Object& cardObject = card->object();
  cardObject.setLocalScale(1.0f);
  cardObject.setParent(mDiscardArea.get(), true);
  card->mIsDraggable = true;
  card->mIsDiscardCard = true;
  card->mIsDeckCard = false;
  card->mIsPlayerCard = false;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.4);
  mSelectedCards.clear();
  setButton(mShowBtn, false);
  if (mDiscardCard) mDiscardCard->object().setAsLastSibling();
}

void GameManager::moveCardBackToDeck(CardRef card) {
  if (!card || !mDeck) return;
  DeckView::turnFaceDown(*card);
  Object& cardObject = card->object();
  cardObject.setActive(true);
  cardObject.setParent(mDeck.get(), true);
  cardObject.setLocalScale(1.0f);
  card->mIsDeckCard = true;
  card->mIsPlayerCard = false;
  card->mIsDraggable = true;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.45);
  mSelectedCards.clear();
  setButton(mShowBtn, false);
}

// ---- another seat's moves --------------------------------------------------------------------------------

void GameManager::dropACard(int playerID, const rummy::Card& value) {
  SeatView* seat = findPlayer(playerID);
  if (!seat || !roundAccepts(round::Discard{playerID, value})) return;
  stopTimer(playerID);
  if (std::optional<CardRef> card = seat->getCardObject(value); card && *card) {
    discardCard(*card);
    seat->discardCard(*card);
    if (seat->isLocal()) startRoundSequence(sortAndSwapCardPositions());
  }
  seat->mIsTurn = false;
  seat->mIsCardTaken = false;
}

void GameManager::addDiscardCardToPlayer(int playerID) {
  if (!mDiscardCard || !roundAccepts(round::TakeOpenCard{playerID})) return;
  CardRef open = mDiscardCard;
  startRoundSequence(dealCard(playerID, open));
  refreshOpenCard();
}

// ---- sort ------------------------------------------------------------------------------------------------

platform::Sequence GameManager::sortAndSwapCardPositions() {
  SeatView* local = localPlayer();
  if (!local) co_return;
  const int localId = local->mID;
  for (std::size_t i = 0; i < local->mCards.size(); ++i) {
    CardRef& card = local->mCards[i];
    if (!card) continue;
    card->object().setSiblingIndex(static_cast<int>(i));
    platform::tweenMoveLocal(card->object(), slotPosition(static_cast<int>(i)), 0.55);
    card->object().setActive(true);
  }
  co_await platform::nextFrame();
  local = findPlayer(localId);
  if (!local) co_return;
  if (local->mCards.size() > 13) CardView::mSelectable = true;
  if (local->mIsTurn) makeCardsDraggable(*local, true);
}

void GameManager::onSort() {
  setButton(mSortBtn, false);
  sort();
}

void GameManager::sort() {
  SeatView* local = localPlayer();
  if (!local) return;
  local->sort(mCutJoker);
  onHandReordered();
  startRoundSequence(sortAndSwapCardPositions());
}

void GameManager::onHandReordered() {
  const SeatView* local = localPlayer();
  const round::Round* model = roundModel();
  // Only the hand's order changes; after the declaration it no longer matters.
  if (local && model && model->phase() != round::Phase::Settled && !model->seat(local->mID).declared)
    roundAccepts(round::Reorder{local->mID, local->getCards()});
}

// ---- groups ----------------------------------------------------------------------------------------------

void GameManager::onGroup() {
  if (mSelectedCards.size() < 3) {
    showHint("Select at least 3 cards to group", 2.5);
    return;
  }
  group();
  mSelectedCards.clear();
}

void GameManager::group() {
  SeatView* local = localPlayer();
  if (!local || !mPlayerTarget) return;
  std::vector<rummy::Card> chosen;
  for (const CardRef& card : mSelectedCards)
    if (card) chosen.push_back(card->mCard);
  if (!roundAccepts(round::Group{local->mID, chosen})) return;
  hand::HandGroups::Result layout = hand::HandGroups::group(*local, mSelectedCards);
  int k = 0;
  for (hand::HandGroups::Group& g : layout.groups) {
    for (CardRef& card : g.cards) {
      card->object().setSiblingIndex(k);
      ++k;
    }
  }
  for (std::size_t i = 0; i < local->mGroupedCards.size(); ++i)
    if (CardRef& card = local->mGroupedCards[i])
      card->object().setLocalPosition(slotPosition(static_cast<int>(i)));
  int s = k;
  for (CardRef& card : layout.ungrouped) {
    card->object().setSiblingIndex(s);
    card->object().setLocalPosition(slotPosition(s));
    ++s;
  }
  const int ungrouped = static_cast<int>(layout.ungrouped.size());
  layGroupMarkers(*local);
  setButton(mDeclareBtn, static_cast<int>(local->mCards.size()) - ungrouped >= 10);
}

void GameManager::layGroupMarkers(SeatView& player) {
  for (ObjectRef& marker : mGroupImgs)
    if (marker) marker->destroyImmediate();
  mGroupImgs.clear();
  if (!mPlayerTarget || !mGroupMarkerTemplate || player.mCards.empty()) return;
  Object* first = mPlayerTarget->child(0);
  const float y = (first ? first->localPosition().y : 0.0f) - HandLayout::MARKER_Y_BELOW_CARDS;
  const float z = player.mCards.front() ? player.mCards.front()->object().localPosition().z : 0.0f;
  float x = HandLayout::MARKER_FIRST_X;
  const bool allGrouped = player.mCards.size() == player.mGroupedCards.size();
  for (std::size_t j = 0; j < player.mPlayerMelds.size(); ++j) {
    const Meld& meld = player.mPlayerMelds[j];
    Object& marker = mGroupMarkerTemplate(*mPlayerTarget);
    const bool last = j + 1 == player.mPlayerMelds.size();
    const float width = HandLayout::markerWidth(meld.getCardCount(), last && allGrouped);
    marker.setLocalScale(1.0f);
    marker.setSize({width, HandLayout::MARKER_HEIGHT});
    // The marker's origin is its left end; its bar hangs just below the cards.
    if (Object* bar = marker.findChild("bar")) {
      // A little shorter than the marker, so that neighbouring groups show as separate bars.
      bar->setSize({width - 16.0f, HandLayout::MARKER_HEIGHT});
      bar->setLocalPosition(
          {width / 2.0f, -(art::CARD_HEIGHT / 2.0f - HandLayout::MARKER_Y_BELOW_CARDS) - 14.0f, 0});
      if (auto* image = bar->getComponent<platform::Image>())
        image->color = getMeldColor(PlayerRules::isValidMeldGroup(meld, mCutJoker));
    }
    marker.setName(meld.toString());
    marker.setLocalPosition({x, y, z});
    marker.setActive(true);
    mGroupImgs.push_back(&marker);
    marker.setAsLastSibling();
    x = x + width - 10.0f;
  }
}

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
    default:
      return mNonMeldColor;
  }
}

}  // namespace rummy::table

/*
 * Turns taps, drags and button presses into round commands made of card values rather than views,
 * sends them with `roundSend` and passes each outcome to the presenter. Takes, discards and
 * reorders are first tested with `roundAllows`; group, show and declare are sent directly, so a
 * refusal comes back in the outcome. `mSelectedCards` is the shared state: taps fill it, grouping
 * and showing read it. Declaring has a further step, because the table session must hear of an
 * accepted result.
 */
#include "table/HandController.h"

#include <algorithm>

#include "platform/core/Tween.h"
#include "rules/Player.h"
#include "table/DeckView.h"
#include "table/GameManager.h"

namespace rummy::table {

// ---- taps ------------------------------------------------------------------------------------------------

void HandController::selectCard(CardRef card) {
  SeatView* local = mTable.localPlayer();
  // The static `mSelectable` switches off taps on all cards at once; `onDeclare` clears it.
  if (!card || !local || !CardView::mSelectable || !mTable.isLocalHandCard(*card)) return;
  if (!mSelectedCards.empty()) mTable.makeCardsDraggable(*local, false);
  // In show mode several cards can be selected together and the buttons stay as they are.
  // `select()` toggles the card and its result says whether to add or remove it here.
  if (mTable.mShowMode) {
    mTable.makeCardsDraggable(*local, false);
    if (card->select()) {
      mSelectedCards.push_back(card);
    } else {
      std::erase(mSelectedCards, card);
    }
    return;
  }
  // Read before `releaseSelection()`, which toggles the card off. Read afterwards, a second tap on
  // the same card would select it again instead of clearing it.
  const bool wasSelected = card->mSelected;
  releaseSelection();
  if (!wasSelected) {
    card->select();
    mSelectedCards.push_back(card);
  }
  const TableWidgets& widgets = mTable.mWidgets;
  // Show needs one selected card and a hand above 13, that is, with a drawn card still to give up.
  // With exactly 13 cards and one selected, neither branch runs and both buttons keep their state.
  if (mSelectedCards.size() == 1 && mTable.handSize() > 13) {
    mTable.setButton(widgets.mShowBtn, true);
    mTable.setButton(widgets.mSortBtn, false);
  } else if (mSelectedCards.empty()) {
    mTable.setButton(widgets.mShowBtn, false);
    mTable.setButton(widgets.mSortBtn, true);
  }
  // Dragging is allowed only while nothing is selected.
  mTable.makeCardsDraggable(*local, mSelectedCards.empty());
}

// ---- the local takes and discard -------------------------------------------------------------------------

bool HandController::takeDeckTop(CardRef card) {
  // Returns false without sending anything when the take isn't possible, so the card's view is
  // still where the drag left it.
  const round::TakeDeckTop take{mTable.localSeatID()};
  if (!card || !mTable.mWidgets.mDeck || !mTable.mWidgets.mPlayerTarget || !mTable.roundAllows(take))
    return false;
  mTable.mPresenter.present(mTable.roundSend(take));
  return true;
}

bool HandController::takeOpenCard(CardRef card, int slot) {
  // The upper bound is the hand size itself, which means "after the last card": with 13 cards,
  // slot 20 becomes 13 and slot -1 becomes 0.
  const round::TakeOpenCard take{mTable.localSeatID(), std::clamp(slot, 0, mTable.handSize())};
  if (!card || !mTable.mWidgets.mPlayerTarget || !mTable.roundAllows(take)) return false;
  // `placed` is set here and in `moveInHand`, the two commands whose slot the user chose.
  mTable.mPresenter.present(mTable.roundSend(take), {.placed = true});
  return true;
}

bool HandController::discardFromHand(CardRef card) {
  // A null card gets a default value just so the command can be built; the next line rejects it
  // before the round is asked.
  const round::Discard discard{mTable.localSeatID(), card ? card->mCard : rummy::Card{}};
  if (!card || !mTable.roundAllows(discard)) return false;
  mTable.mPresenter.present(mTable.roundSend(discard));
  return true;
}

// ---- a refused take --------------------------------------------------------------------------------------

void HandController::moveCardToDiscardArea(CardRef card) {
  if (!card || !mTable.mWidgets.mDiscardArea) return;
  platform::Object& cardObject = card->object();
  cardObject.setLocalScale(1.0f);
  cardObject.setParent(mTable.mWidgets.mDiscardArea.get(), true);
  card->mIsDraggable = true;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.4);
  mSelectedCards.clear();
  mTable.setButton(mTable.mWidgets.mShowBtn, false);
  // The returned card has just joined the discard area, so the open card is moved back to the end
  // of the siblings.
  if (CardRef open = mTable.openCardView()) open->object().setAsLastSibling();
}

void HandController::moveCardBackToDeck(CardRef card) {
  if (!card || !mTable.mWidgets.mDeck) return;
  // The card may have been turned up during the drag, and it must lie face down in the deck again.
  DeckView::turnFaceDown(*card);
  platform::Object& cardObject = card->object();
  cardObject.setActive(true);
  cardObject.setParent(mTable.mWidgets.mDeck.get(), true);
  cardObject.setLocalScale(1.0f);
  card->mIsDraggable = true;
  platform::tweenMoveLocal(cardObject, {0, 0, 0}, 0.45);
  mSelectedCards.clear();
  mTable.setButton(mTable.mWidgets.mShowBtn, false);
}

// ---- order and sort --------------------------------------------------------------------------------------

void HandController::onSort() {
  mTable.setButton(mTable.mWidgets.mSortBtn, false);
  sort();
}

void HandController::sort() {
  const round::Round* model = mTable.roundModel();
  const int localId = mTable.localSeatID();
  if (!model || !model->hasSeat(localId)) return;
  // Sorting works on a copy of the round's hand, with the cut joker taken into account. The
  // round's own order changes only through the Reorder command.
  rummy::Player hand;
  hand.mCards = model->hand(localId);
  hand.sort(model->cutJoker());
  const round::Reorder reorder{localId, hand.mCards};
  if (mTable.roundAllows(reorder)) mTable.mPresenter.present(mTable.roundSend(reorder));
}

void HandController::moveInHand(CardRef card, int slot) {
  const round::Round* model = mTable.roundModel();
  const int localId = mTable.localSeatID();
  if (!card || !model || !model->hasSeat(localId)) return;
  std::vector<rummy::Card> order = model->hand(localId);
  const auto found = std::find(order.begin(), order.end(), card->mCard);
  if (found == order.end()) return;
  order.erase(found);
  // The slot counts positions after the card has been removed. Moving A to slot 2 in A B C D gives
  // B C D, then B C A D. With 13 cards, slot 13 is clamped to 12, the end of the shortened list.
  order.insert(order.begin() + std::clamp(slot, 0, static_cast<int>(order.size())), card->mCard);
  const round::Reorder reorder{localId, std::move(order)};
  if (mTable.roundAllows(reorder)) mTable.mPresenter.present(mTable.roundSend(reorder), {.placed = true});
}

// ---- groups ----------------------------------------------------------------------------------------------

void HandController::onGroup() {
  if (mSelectedCards.size() < 3) {
    mTable.showHint("Select at least 3 cards to group", 2.5);
    return;
  }
  group();
  // Cleared only after `group()`, which reads the selection.
  mSelectedCards.clear();
}

void HandController::group() {
  const int localId = mTable.localSeatID();
  if (!mTable.mWidgets.mPlayerTarget) return;
  std::vector<rummy::Card> chosen;
  for (const CardRef& card : mSelectedCards)
    if (card) chosen.push_back(card->mCard);
  mTable.mPresenter.present(mTable.roundSend(round::Group{localId, chosen}));
}

// ---- show and declaration --------------------------------------------------------------------------------

void HandController::onShow() {
  SeatView* local = mTable.localPlayer();
  if (!local) return;
  // Only the first selected card is used as the one to show with.
  if (mSelectedCards.empty() || !mSelectedCards.front()) {
    mTable.showHint("You must select a card and hit show", 2.5);
    return;
  }
  mTable.mPresenter.present(mTable.roundSend(round::Show{local->mID, mSelectedCards.front()->mCard}));
}

void HandController::onDeclare() {
  const TableWidgets& widgets = mTable.mWidgets;
  mTable.setButton(widgets.mDeclareBtn, false);
  mTable.setButton(widgets.mGroupBtn, false);
  mTable.setButton(widgets.mSortBtn, false);
  // Taps and buttons are locked before the declaration is sent, so the hand can't be changed while
  // it is handled.
  CardView::mSelectable = false;
  mTable.mGameFinished = true;
  declare();
}

void HandController::declare() {
  const round::Round* model = mTable.roundModel();
  const int localId = mTable.localSeatID();
  if (!model || !model->hasSeat(localId)) return;
  // The groups, newest first, and the cards in no group as one more meld.
  const std::vector<Meld> melds = model->groupedMelds(localId);
  // The melds are kept in a local because `putOut` below needs the same ones after the round has
  // moved on.
  const round::Outcome outcome = mTable.roundSend(round::Declare{localId, melds});
  mTable.mPresenter.present(outcome);
  // Four endings: a refusal stops here, a dropped seat goes to `putOut`, a wrong show that keeps
  // the seat tells the session nothing, and a valid one reaches `declared`.
  if (!outcome.accepted()) return;
  if (model->seat(localId).dropped) {
    // A wrong first show put the user out: the others drop the seat and play on without it.
    mTable.tableSession().putOut(localId, melds);
    return;
  }
  if (model->wrongShowSeat() == localId) return;
  mTable.tableSession().declared(localId);
}

// ---- the selection ---------------------------------------------------------------------------------------

void HandController::forget(const CardRef& card) {
  std::erase(mSelectedCards, card);
}

void HandController::releaseSelection() {
  // `select()` toggles, so the `mSelected` test keeps an already cleared card from being switched
  // on.
  for (CardRef& selected : mSelectedCards)
    if (selected && selected->mSelected) selected->select();
  mSelectedCards.clear();
}

// Sets the state outright instead of toggling, so it works whatever state each card is in.
void HandController::unselectAll() {
  for (CardRef& selected : mSelectedCards)
    if (selected) selected->setSelected(false);
  mSelectedCards.clear();
}

}  // namespace rummy::table

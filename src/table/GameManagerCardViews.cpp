// The card views of the round: made when the table first shows a card, found by the card, and the
// questions the presenter asks the round model about them (whose hand, the deck's top, the open card).

#include "table/GameManager.h"

namespace rummy::table {

// Looks the view up by card code and makes nothing: null means the table has not shown this card
// yet, or its entry no longer holds a view.
CardView* GameManager::cardView(const rummy::Card& card) const {
  const auto found = mCardViews.find(card.toCode());
  return found == mCardViews.end() ? nullptr : found->second.get();
}

// The one place here where a view is made. A card that has a live view gets that one back, so
// repeated calls are harmless; an entry that has gone empty is overwritten with a new view.
CardView& GameManager::showCard(const rummy::Card& card) {
  if (CardView* view = cardView(card)) return *view;
  CardView* made = mCardsDeck->makeCard(card);
  mCardViews[card.toCode()] = made;
  return *made;
}

// Keeps the order of the model's hand but leaves out cards without a view. An index into the
// result equals the hand slot only while every earlier card has a view.
std::vector<CardRef> GameManager::handViews(int seatID) const {
  std::vector<CardRef> views;
  const round::Round* model = roundModel();
  if (!model || !model->hasSeat(seatID)) return views;
  for (const rummy::Card& card : model->hand(seatID))
    if (CardView* view = cardView(card)) views.emplace_back(view);
  return views;
}

// The ref is empty in three cases: no round, an empty closed deck, or a top card that has no view
// yet.
CardRef GameManager::deckTopView() const {
  const round::Round* model = roundModel();
  const std::optional<rummy::Card> top = model ? model->deckTop() : std::nullopt;
  return top ? CardRef(cardView(*top)) : CardRef();
}

CardRef GameManager::openCardView() const {
  const round::Round* model = roundModel();
  const std::optional<rummy::Card> open = model ? model->openCard() : std::nullopt;
  return open ? CardRef(cardView(*open)) : CardRef();
}

CardRef GameManager::showCardView() const {
  const round::Round* model = roundModel();
  const int seat = localSeatID();
  if (!model || !model->hasSeat(seat)) return {};
  const std::optional<rummy::Card> shown = model->places().showCard(seat);
  return shown ? CardRef(cardView(*shown)) : CardRef();
}

bool GameManager::marksJoker(const rummy::Card& card) const {
  const round::Round* model = roundModel();
  const std::optional<rummy::Card> cut = model ? model->places().cutJoker() : std::nullopt;
  // The cut is known from the deal on; the icons appear once its card is turned up on the table.
  return cut && cardView(*cut) && card.mFaceValue == model->cutJoker().faceValue();
}

bool GameManager::isLocalHandCard(const CardView& card) const {
  const round::Round* model = roundModel();
  return model && model->isPlayerCard(card.mCard);
}

// The first match wins, with the hand asked before the deck and the discards.
hand::DragSource GameManager::dragSource(const CardView& card) const {
  const round::Round* model = roundModel();
  if (!model) return hand::DragSource::None;
  if (model->isPlayerCard(card.mCard)) return hand::DragSource::LocalHand;
  if (model->isDeckCard(card.mCard)) return hand::DragSource::DeckTop;
  if (model->isDiscardCard(card.mCard)) return hand::DragSource::OpenCard;
  return hand::DragSource::None;
}

// Counts the cards in the model, so a card still without a view is included, unlike in handViews.
int GameManager::handSize() const {
  const round::Round* model = roundModel();
  const int seat = localSeatID();
  return model && model->hasSeat(seat) ? static_cast<int>(model->hand(seat).size()) : 0;
}

bool GameManager::mayTake() const {
  const round::Round* model = roundModel();
  const int seat = localSeatID();
  return model && model->phase() == round::Phase::Turns && model->turnSeat() == seat &&
         !model->seat(seat).drawnThisTurn;
}

// Falls back to 0 when no seat is local, so callers test hasSeat before reading a hand with the
// result.
int GameManager::localSeatID() const {
  for (const SeatView& p : mPlayers)
    if (p.isLocal()) return p.mID;
  return 0;
}

void GameManager::destroyCardViews() {
  for (auto& [code, view] : mCardViews)
    if (view) view->object().destroyImmediate();
  mCardViews.clear();
}

}  // namespace rummy::table

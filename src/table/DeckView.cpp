/*
 * Builds card objects and turns them over. `setUp` stores what `makeCard` needs; `makeCard`
 * assembles the object and its components, then hands the card to `setCardValues`, which writes
 * its value, artwork and name. The static turn methods switch the back and face children.
 */
#include "table/DeckView.h"

#include "art/CardArt.h"
#include "art/CardFacePainter.h"
#include "hand/Draggable.h"
#include "platform/core/Engine.h"

namespace rummy::table {

void DeckView::setUp(hand::HandTable& table, platform::Object& cardParent, std::string cardTheme) {
  // Both pointers are borrowed, so the table and the parent must outlive their use here. Each card
  // copies the table pointer when it is made, so this has to run first.
  mTable = &table;
  mCardParent = &cardParent;
  mCardTheme = std::move(cardTheme);
}

CardView* DeckView::makeCard(const rummy::Card& value) {
  platform::Object& object =
      mCardParent ? mCardParent->addChild(value.toString()) : engine().createObject(value.toString());
  object.setSize({art::CARD_WIDTH, art::CARD_HEIGHT});
  object.setLocalPosition({0, 0, 0});
  object.setLocalScale(1.0f);
  art::CardArt::buildFace(object, value, mCardTheme.empty() ? art::CardArt::DEFAULT_CARD_THEME : mCardTheme);
  CardView& card = object.addComponent<CardView>();
  auto& draggable = object.addComponent<hand::Draggable>();
  draggable.mTable = mTable;
  // Comes last because it needs the CardView and works on the face built above; it also leaves the
  // back hidden.
  setCardValues(card, value);
  return &card;
}

void DeckView::setCardValues(CardView& card, const rummy::Card& value) {
  card.mCard = value;
  art::CardArt::dress(card.object(), value);
  card.setChildActive("jokerIcon", false);
  card.setChildActive("colorTint", false);
  if (platform::Object* back = card.object().findChild("cardBack")) back->setActive(false);
  card.object().setName(value.toString());
}

void DeckView::turnFaceDown(CardView& card) {
  if (platform::Object* back = card.object().findChild("cardBack")) back->setActive(true);
  if (platform::Object* face = card.object().findChild("cardFace")) face->setActive(false);
}

void DeckView::turnFaceUp(CardView& card) {
  if (platform::Object* back = card.object().findChild("cardBack")) back->setActive(false);
  if (platform::Object* face = card.object().findChild("cardFace")) face->setActive(true);
}

}  // namespace rummy::table

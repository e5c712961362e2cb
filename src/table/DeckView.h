#pragma once
// The table's deck component: the maker of card objects, with their face and back. A card becomes an
// object when the table first shows it; where it is, and the deck's order, are the round model's.

#include <string>

#include "hand/HandTable.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "rules/Card.h"
#include "table/CardView.h"

namespace rummy::table {

class DeckView : public platform::Component {
 public:
  // The drag handlers' table, where new card objects are made, and the card back's picture name; set by
  // the scene builder.
  void setUp(hand::HandTable& table, platform::Object& cardParent, std::string cardTheme);

  // Makes a card object for a value.
  CardView* makeCard(const rummy::Card& value);
  void setCardValues(CardView& card, const rummy::Card& value);

  static void turnFaceDown(CardView& card);
  static void turnFaceUp(CardView& card);

 private:
  std::string mCardTheme;
  hand::HandTable* mTable = nullptr;
  platform::Object* mCardParent = nullptr;
};

}  // namespace rummy::table

#pragma once
// The table's deck component: the shuffled deck list (the rules' `Deck`) a round is dealt from, and the
// maker of card objects. A card becomes an object when the table first shows it.

#include <string>

#include "hand/HandTable.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "rules/Deck.h"
#include "table/CardView.h"

namespace rummy::table {

class DeckView : public platform::Component {
 public:
  rummy::Deck mList;
  std::string mCardTheme;                   // the card back's picture name
  hand::HandTable* mTable = nullptr;        // the drag handlers' table
  platform::Object* mCardParent = nullptr;  // where new card objects are made

  void createDeck() { mList.createDeck(); }
  std::vector<int> shuffleIndices(std::mt19937& random) const {
    return rummy::Deck::shuffleIndices(mList.mDeck, random);
  }
  bool updateDeck(const std::vector<int>& indices);
  // Makes a card object for a value (the deck list is not touched).
  CardView* makeCard(const rummy::Card& value);
  void setCardValues(CardView& card, const rummy::Card& value);

  static void turnFaceDown(CardView& card);
  static void turnFaceUp(CardView& card);
};

}  // namespace rummy::table

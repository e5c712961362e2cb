#pragma once
// The table's deck component: the round's deck list (the rules' `Deck`) plus the card objects it makes.
// Only the card under the top pointer ever becomes an object, one at a time.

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
  // The card object for the code under the top pointer, or null once the list is used up.
  CardView* getCard();
  // Makes a card object for a value (the deck list is not touched).
  CardView* makeCard(const rummy::Card& value);
  void setCardValues(CardView& card, const rummy::Card& value);
  int remaining() const { return static_cast<int>(mList.mDeck.size()) - mList.mDeckTopPtr; }

  static void turnFaceDown(CardView& card);
  static void turnFaceUp(CardView& card);
};

}  // namespace rummy::table

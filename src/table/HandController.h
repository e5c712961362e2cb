#pragma once
// The local user's hand: taps, drags and the SORT, GROUP, SHOW and DECLARE buttons become the round's
// commands. It asks the round whether a move is allowed before making it, hands the outcome to the
// presenter, and keeps the cards the user selected. It shows nothing of the round itself.

#include <vector>

#include "table/CardView.h"

namespace rummy::table {

class GameManager;

class HandController {
 public:
  explicit HandController(GameManager& table) : mTable(table) {}

  // ---- input from the cards' drag handlers ---------------------------------------------------------
  void selectCard(CardRef card);
  bool takeDeckTop(CardRef card);
  bool takeOpenCard(CardRef card, int slot);
  bool discardFromHand(CardRef card);
  void moveInHand(CardRef card, int slot);
  // A refused take: the card goes back where it was taken from.
  void moveCardToDiscardArea(CardRef card);
  void moveCardBackToDeck(CardRef card);

  // ---- the buttons ---------------------------------------------------------------------------------
  void onSort();
  void onGroup();
  void onShow();
  void onDeclare();

  // ---- the selection -------------------------------------------------------------------------------
  const std::vector<CardRef>& selection() const { return mSelectedCards; }
  // The card left the hand (discarded): it is no longer selected.
  void forget(const CardRef& card);
  // Toggles every selected card off, as a tap would, and forgets them.
  void releaseSelection();
  // Untints every selected card and forgets them.
  void unselectAll();
  // Forgets the selection without touching the cards (their views are gone).
  void clearSelection() { mSelectedCards.clear(); }

 private:
  void sort();
  void group();
  // The local seat's groups, and the cards in none, as its declaration.
  void declare();

  GameManager& mTable;
  std::vector<CardRef> mSelectedCards;
};

}  // namespace rummy::table

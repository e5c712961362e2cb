#pragma once
// The bookkeeping of grouping the local hand for a declaration: which cards form which group, in which
// order they are laid out, and which melds the groups make. The scene side (slots, markers) follows from
// the result.
//
// Group numbers: 1 is the newest group, higher numbers older ones, -1 no group. Each grouping pushes the
// older groups up by one; the numbers are then closed up (1, 2, 3, ... in list order), so a hand regrouped
// any number of times keeps every group numbered and collected. Without that, a group pushed past 12
// would stay in the grouped list, be laid out, yet form no meld and no marker, and the ungrouped cards
// would be laid over it.

#include <vector>

#include "rules/Meld.h"
#include "table/CardView.h"
#include "table/SeatView.h"

namespace rummy::hand {

class HandGroups {
 public:
  // The cards of one group, in layout order, and the meld they make.
  struct Group {
    std::vector<table::CardRef> cards;
    Meld meld;
  };
  struct Result {
    std::vector<Group> groups;              // newest first; each holds 3 cards or more
    std::vector<table::CardRef> ungrouped;  // the other hand cards, in hand order
  };

  // Forms a group of `selected` (in tap order) in `player`: the selected cards leave their old groups
  // (an old group that loses a card dissolves whole), the new group goes first, the melds of
  // `player.mPlayerMelds` are rebuilt. Ungrouped cards get group number -1.
  static Result group(table::SeatView& player, std::vector<table::CardRef>& selected);

  // The melds of the current groups, as `group` would collect them (for a layout without a new group).
  static Result collect(table::SeatView& player);

 private:
  static void removeCardsFromExistingGroups(table::SeatView& player, std::vector<table::CardRef>& selected);
  static void renumber(table::SeatView& player);
};

}  // namespace rummy::hand

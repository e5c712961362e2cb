/*
 * Turns the cards the user selected into a new group and rebuilds the melds from the groups that
 * remain. `mGroupedCards` and each card's `mGroupId` carry the state between calls. Grouping first
 * rearranges that list, then closes up the numbers, and collects last, since collecting relies on
 * both.
 */
#include "hand/HandGroups.h"

#include <algorithm>

namespace rummy::hand {

using table::CardRef;

namespace {
bool contains(const std::vector<CardRef>& list, const CardRef& card) {
  return std::find(list.begin(), list.end(), card) != list.end();
}
}  // namespace

void HandGroups::removeCardsFromExistingGroups(table::SeatView& player, std::vector<CardRef>& selected) {
  // Each card is inserted at the front, so the reversal restores tap order: A, B, C is handled as
  // C, B, A and ends as A, B, C. The caller's list stays reversed.
  std::reverse(selected.begin(), selected.end());
  for (CardRef& g : selected) {
    if (!g) continue;
    if (contains(player.mGroupedCards, g)) {
      const int old = g->mGroupId;
      // The old number is copied first because the card's own changes below. Members dropped here
      // without being selected keep it until `collect` sets them to -1.
      std::erase_if(player.mGroupedCards, [old](const CardRef& c) { return !c || c->mGroupId == old; });
    }
    g->mSelected = false;
    g->state = false;
    g->mGroupId = 0;
    player.mGroupedCards.insert(player.mGroupedCards.begin(), g);
  }
}

// Numbers 1, 1, 1, 3, 3, 3 become 1, 1, 1, 2, 2, 2, which closes the gap of a dissolved group.
void HandGroups::renumber(table::SeatView& player) {
  // Distinct numbers in list order become 1, 2, 3, ...; the list is already newest group first.
  std::vector<int> seen;
  for (CardRef& card : player.mGroupedCards) {
    if (!card) continue;
    auto found = std::find(seen.begin(), seen.end(), card->mGroupId);
    if (found == seen.end()) {
      seen.push_back(card->mGroupId);
      found = seen.end() - 1;
    }
    card->mGroupId = static_cast<int>(found - seen.begin()) + 1;
  }
}

// Rebuilds `mPlayerMelds` from scratch, so repeated calls do not pile up melds. Ascending numbers
// give newest first.
HandGroups::Result HandGroups::collect(table::SeatView& player) {
  Result result;
  player.mPlayerMelds.clear();
  int highest = 0;
  for (const CardRef& card : player.mGroupedCards)
    if (card) highest = std::max(highest, card->mGroupId);
  for (int n = 0; n <= highest; ++n) {
    Group group;
    for (const CardRef& card : player.mGroupedCards)
      if (card && card->mGroupId == n) group.cards.push_back(card);
    if (group.cards.size() < 3) continue;
    for (const CardRef& card : group.cards) group.meld.addCard(card->mCard);
    player.mPlayerMelds.push_back(group.meld);
    result.groups.push_back(std::move(group));
  }
  for (const CardRef& card : player.mCards) {
    if (!card || contains(player.mGroupedCards, card)) continue;
    card->mGroupId = -1;
    result.ungrouped.push_back(card);
  }
  return result;
}

HandGroups::Result HandGroups::group(table::SeatView& player, std::vector<CardRef>& selected) {
  removeCardsFromExistingGroups(player, selected);
  for (CardRef& card : player.mGroupedCards) {
    if (!card) continue;
    card->setSelected(false, false);
    card->setChildActive("colorTint", false);
    card->mSelected = false;
    card->state = false;
    // The new group's 0 becomes 1 and an older 1 becomes 2, so the two never share a number.
    card->mGroupId += 1;
  }
  renumber(player);
  return collect(player);
}

}  // namespace rummy::hand

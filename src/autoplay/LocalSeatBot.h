#pragma once
// Plays the local seat of a headless table through the local user's own operations only: it drags the
// closed deck's top card or the open card into the hand, reorders by dragging, sorts, taps cards to
// select them, shows, groups and declares with the buttons, and discards by dropping a card outside the
// hand. Its choices come from the hand analyser, as a careful player's would.

#include <random>
#include <vector>

#include "platform/core/Math.h"
#include "platform/headless/HeadlessRunner.h"
#include "table/GameManager.h"

namespace rummy::autoplay {

class LocalSeatBot {
 public:
  LocalSeatBot(platform::HeadlessRunner& runner, std::uint64_t seed) : mRunner(runner), mRandom(seed) {}

  // Shows when the hand allows it; off, it only draws and discards (and declares when another seat shows).
  bool mShows = true;
  // At its first turn it shows and declares its hand as it lies, in slices of three: a wrong show.
  bool mWrongShow = false;

  // Looks at the table and, when it is the local user's move and the table has settled, makes one move
  // (which steps the frames its pointer input takes). Returns true when it acted.
  bool act(table::GameManager& game, double now);

  // Forget the current turn's plan (a new round or scene).
  void reset();

 private:
  bool takeCard(table::GameManager& game);
  bool finishTurn(table::GameManager& game);
  bool groupAndDeclare(table::GameManager& game);
  bool showWrongly(table::GameManager& game);
  bool tapCard(const table::CardRef& card);
  bool tapButton(const platform::Ref<platform::Object>& button);
  platform::Vec2 grabPoint(const table::CardRef& card) const;
  // The view of a card of the local hand, or null.
  table::CardRef findCard(table::GameManager& game, const rummy::Card& value) const;

  platform::HeadlessRunner& mRunner;
  std::mt19937 mRandom;
  double mReadyAt = -1;
  int mPlannedShow = -1;  // index into the hand of the card to show, once chosen
  std::vector<std::vector<rummy::Card>> mGroupsToMake;
  bool mGroupsPlanned = false;
  bool mSortedThisTurn = false;
  bool mReorderedThisTurn = false;
  int mTurnsSeen = 0;
  bool mWasTurn = false;
  bool mShowedWrongly = false;
};

}  // namespace rummy::autoplay

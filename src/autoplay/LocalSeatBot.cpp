/*
 * Plays the local seat by turning the table's state into taps and drags on the runner. The act
 * method is called again and again and makes at most one move per call: it draws with 13 cards
 * held, finishes the turn with 14, or groups and declares once a show is on. Each move sets
 * mReadyAt, a virtual time before which later calls do nothing, so the table can catch up. A show
 * leaves its groups in mGroupsToMake, and groupAndDeclare works through them over the following
 * calls.
 */
#include "autoplay/LocalSeatBot.h"

#include <algorithm>

#include "hand/HandLayout.h"
#include "platform/core/Object.h"
#include "rules/PlayerRules.h"
#include "rules/Rummy.h"

namespace rummy::autoplay {

using platform::Vec2;
using table::CardRef;
using table::GameManager;

namespace {
// Where a card is dropped to land in the hand, and where outside the hand a discard is dropped.
constexpr Vec2 HAND_POINT{0, -380};
constexpr Vec2 PILE_POINT{110, 90};
// Pauses that let the table's movements finish before the next move, in virtual seconds.
constexpr double SETTLE_AFTER_TURN = 0.6;
constexpr double SETTLE_AFTER_TAKE = 0.8;
constexpr double SETTLE_AFTER_SORT = 0.7;
constexpr double SETTLE_AFTER_TAP = 0.05;

bool isActive(const platform::Ref<platform::Object>& object) {
  return object && object->activeInHierarchy();
}
}  // namespace

// The turn count and mShowedWrongly are kept on purpose of the pacing below: the periodic habits
// run on across rounds, and the wrong show happens once per bot.
void LocalSeatBot::reset() {
  mReadyAt = -1;
  mPlannedShow = -1;
  mGroupsToMake.clear();
  mGroupsPlanned = false;
  mSortedThisTurn = false;
  mReorderedThisTurn = false;
  mWasTurn = false;
}

Vec2 LocalSeatBot::grabPoint(const CardRef& card) const {
  // The right neighbour covers a card's right half; its left strip is always visible.
  const platform::Vec3 p = card->object().position();
  // A card centred at (100, -380) is gripped at (63, -320), left of and above its centre.
  return {p.x - 37.0f, p.y + 60.0f};
}

// A view can exist for a card that has left the hand, so the view must also pass the local hand
// test; otherwise the result is null.
CardRef LocalSeatBot::findCard(table::GameManager& game, const rummy::Card& value) const {
  CardRef card = game.cardView(value);
  return card && game.isLocalHandCard(*card) ? card : CardRef();
}

bool LocalSeatBot::tapCard(const CardRef& card) {
  if (!card) return false;
  mRunner.tap(grabPoint(card));
  return true;
}

// An inactive button is not tapped, and the false result lets callers tell that the table does not
// offer that operation now.
bool LocalSeatBot::tapButton(const platform::Ref<platform::Object>& button) {
  if (!isActive(button)) return false;
  const platform::Vec3 p = button->position();
  mRunner.tap({p.x, p.y});
  return true;
}

// While cards are dealt or animated this returns before mWasTurn is updated, so a turn that begins
// during an animation is still noticed as new afterwards.
bool LocalSeatBot::act(GameManager& game, double now) {
  table::SeatView* local = game.localPlayer();
  if (!local || !game.gameBegun() || game.dealing() || game.animating()) return false;
  const bool turn = local->mIsTurn && !game.showMode();
  // Runs once per turn, on the change from no turn to turn; the per-turn flags would otherwise
  // keep last turn's sort and reorder marked as done.
  if (turn && !mWasTurn) {
    mReadyAt = now + SETTLE_AFTER_TURN;
    mSortedThisTurn = false;
    mReorderedThisTurn = false;
    mPlannedShow = -1;
    ++mTurnsSeen;
  }
  mWasTurn = turn;
  if (now < mReadyAt) return false;

  const round::SeatState* state = game.seatState(local->mID);
  if (!state || state->dropped) return false;
  // Comes before the turn test because the seat must also declare when another seat has shown.
  if (game.showMode() && !state->declared) {
    return groupAndDeclare(game);
  }
  if (!turn) return false;
  const std::size_t held = game.handViews(local->mID).size();
  if (!state->drawnThisTurn && held == 13) {
    const bool acted = takeCard(game);
    // Set even when nothing could be dragged, so a failed draw is tried again after the pause and
    // not on the next frame.
    mReadyAt = now + SETTLE_AFTER_TAKE;
    return acted;
  }
  if (state->drawnThisTurn && held == 14)
    return mWrongShow && !mShowedWrongly ? showWrongly(game) : finishTurn(game);
  return false;
}

// Prefers the open card when the rules find it useful or the deck has no top view; if it cannot be
// dragged, the deck's top card is tried instead.
bool LocalSeatBot::takeCard(GameManager& game) {
  const std::vector<rummy::Card>& hand = game.roundModel()->hand(game.localPlayer()->mID);
  const CardRef open = game.openCardView();
  const CardRef top = game.deckTopView();
  const bool openUseful =
      open && PlayerRules::isDiscardCardUseful(hand, open->mCard, game.roundModel()->cutJoker());
  if ((openUseful || !top) && open && open->mIsDraggable) {
    const platform::Vec3 p = open->object().position();
    mRunner.drag({p.x, p.y}, HAND_POINT);
    return true;
  }
  if (top && top->mIsDraggable) {
    const platform::Vec3 p = top->object().position();
    mRunner.drag({p.x, p.y}, HAND_POINT);
    return true;
  }
  return false;
}

// Expects the 14 cards that act has checked. Sorting and reordering each use up a call and return,
// so a turn may take several calls before it ends in a show or a discard.
bool LocalSeatBot::finishTurn(GameManager& game) {
  const int localId = game.localPlayer()->mID;
  const std::vector<CardRef> views = game.handViews(localId);
  const double now = game.engine().time().now();
  if (!mSortedThisTurn && isActive(game.widgets().mSortBtn)) {
    mSortedThisTurn = true;
    tapButton(game.widgets().mSortBtn);
    mReadyAt = now + SETTLE_AFTER_SORT;
    return true;
  }
  if (!mReorderedThisTurn && mTurnsSeen % 3 == 0) {
    // Move a card a few slots along the hand, as a player tidying up would.
    mReorderedThisTurn = true;
    // Both ends are slots of a 14-card hand, 0 to 13; equal draws drop the card back near its own
    // place.
    std::uniform_int_distribution<int> slot(0, 13);
    const int from = slot(mRandom);
    const int to = slot(mRandom);
    CardRef card = views[static_cast<std::size_t>(from)];
    platform::Object* hand = game.widgets().mPlayerTarget.get();
    if (card && hand) {
      const platform::Vec3 target =
          hand->position() +
          hand::HandLayout::forCanvas(game.engine().canvas()).slot(to, hand->localPosition());
      mRunner.drag(grabPoint(card), {target.x, target.y});
      mReadyAt = now + SETTLE_AFTER_TAKE;
      return true;
    }
  }

  const std::vector<rummy::Card> hand = game.roundModel()->hand(localId);
  const Rummy analyser(game.roundModel()->cutJoker());
  // Tries each card as the one to show: getMelds takes the cards it melds out of rest, so an empty
  // rest means the other 13 all fit, and isShow then judges the melds.
  for (std::size_t i = 0; mShows && i < hand.size(); ++i) {
    std::vector<rummy::Card> rest = hand;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    std::vector<Meld> melds = analyser.getMelds(rest);
    if (!rest.empty() || !PlayerRules::isShow(melds, game.roundModel()->cutJoker())) continue;
    CardRef showCard = findCard(game, hand[i]);
    if (!showCard) break;
    if (!showCard->mSelected) tapCard(showCard);
    // No plan is stored yet, so the next call starts the search again and finds the card already
    // selected.
    if (!isActive(game.widgets().mShowBtn)) return true;
    tapButton(game.widgets().mShowBtn);
    mGroupsToMake.clear();
    for (const Meld& meld : melds) mGroupsToMake.push_back(meld.getAllCards());
    mGroupsPlanned = true;
    mReadyAt = now + SETTLE_AFTER_SORT;
    return true;
  }

  std::optional<rummy::Card> discard = PlayerRules::getDiscardCard(hand, game.roundModel()->cutJoker());
  CardRef card = discard ? findCard(game, *discard) : views.back();
  if (!card) card = views.back();
  // Happens on turns 1, 5, 9 and so on.
  if (mTurnsSeen % 4 == 1 && !card->mSelected) {
    // Select the card and take it back: the Show button comes and goes with the selection.
    tapCard(card);
    tapCard(card);
  }
  // A card still selected is deselected before it is dragged to the pile.
  if (card->mSelected) tapCard(card);
  mRunner.drag(grabPoint(card), PILE_POINT);
  mReadyAt = now + SETTLE_AFTER_TAP;
  return true;
}

bool LocalSeatBot::showWrongly(GameManager& game) {
  const std::vector<CardRef> views = game.handViews(game.localPlayer()->mID);
  CardRef showCard = views.back();
  if (!showCard) return false;
  if (!showCard->mSelected) tapCard(showCard);
  // mShowedWrongly stays false when the button is not active, so the next call tries again.
  if (!tapButton(game.widgets().mShowBtn)) return true;
  mShowedWrongly = true;
  std::vector<rummy::Card> hand = game.roundModel()->hand(game.localPlayer()->mID);
  // Slices of the hand as it lies, 3 + 3 + 4 grouped (enough for Declare) and 3 left: turned until they
  // are not a valid declaration, which by chance they might be.
  for (std::size_t turn = 0; turn < hand.size(); ++turn) {
    mGroupsToMake.clear();
    // With 13 cards the slices are 0-2, 3-5 and 6-9, leaving 10-12 ungrouped.
    for (std::size_t from : {0, 3, 6}) {
      const std::size_t to = from == 6 ? 10 : from + 3;
      mGroupsToMake.emplace_back(hand.begin() + static_cast<std::ptrdiff_t>(from),
                                 hand.begin() + static_cast<std::ptrdiff_t>(to));
    }
    std::vector<Meld> declared;
    for (auto group = mGroupsToMake.rbegin(); group != mGroupsToMake.rend(); ++group)
      declared.emplace_back(*group);
    declared.emplace_back(std::vector<rummy::Card>(hand.begin() + 10, hand.end()));
    if (!PlayerRules::isShow(declared, game.roundModel()->cutJoker())) break;
    // Moves every card one place along, so the next pass cuts different slices.
    std::rotate(hand.begin(), hand.begin() + 1, hand.end());
  }
  mGroupsPlanned = true;
  mReadyAt = game.engine().time().now() + SETTLE_AFTER_SORT;
  return true;
}

// Makes one group per call, then taps Declare when none are left. A plan stored by the local
// seat's own show is used as it is; without one, the hand is analysed here.
bool LocalSeatBot::groupAndDeclare(GameManager& game) {
  const double now = game.engine().time().now();
  if (!mGroupsPlanned) {
    std::vector<rummy::Card> cards = game.roundModel()->hand(game.localPlayer()->mID);
    const Rummy analyser(game.roundModel()->cutJoker());
    std::vector<Meld> melds = analyser.getMelds(cards);
    mGroupsToMake.clear();
    std::size_t grouped = 0;
    for (Meld& meld : melds) {
      if (meld.getCardCount() >= 3) {
        mGroupsToMake.push_back(meld.getAllCards());
        grouped += meld.getAllCards().size();
      } else {
        // Melds under three cards go back among the loose cards, to be used as filler below.
        cards.insert(cards.end(), meld.getAllCards().begin(), meld.getAllCards().end());
      }
    }
    // The Declare button needs ten grouped cards: the rest goes in groups of three (or all that is left).
    while (grouped < 10 && cards.size() >= 3) {
      // Fewer than six cards would leave a rest too small for another group, so they go together:
      // with 6 grouped and 7 loose, it takes 3, then the last 4.
      const std::size_t take = cards.size() < 6 ? cards.size() : 3;
      mGroupsToMake.emplace_back(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(take));
      cards.erase(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(take));
      grouped += take;
    }
    mGroupsPlanned = true;
  }
  if (!mGroupsToMake.empty()) {
    std::vector<rummy::Card> next = mGroupsToMake.front();
    mGroupsToMake.erase(mGroupsToMake.begin());
    for (const rummy::Card& value : next) {
      CardRef card = findCard(game, value);
      // Tapping an already selected card would deselect it and drop it from the group.
      if (card && !card->mSelected) tapCard(card);
    }
    tapButton(game.widgets().mGroupBtn);
    mReadyAt = now + SETTLE_AFTER_TAP;
    return true;
  }
  if (tapButton(game.widgets().mDeclareBtn)) {
    mGroupsPlanned = false;
    return true;
  }
  // Not enough grouped for Declare (a group was refused): plan again from the hand as it is now.
  mGroupsPlanned = false;
  mReadyAt = now + SETTLE_AFTER_SORT;
  return false;
}

}  // namespace rummy::autoplay

#include "autoplay/TableInvariants.h"

#include <algorithm>
#include "platform/core/Object.h"

#include "hand/Draggable.h"
#include "online/OnlineSession.h"
#include "rules/PlayerRules.h"
#include "table/DeckView.h"
#include "table/ResultScreen.h"

namespace rummy::autoplay {

using table::CardRef;
using table::CardView;
using table::GameManager;

namespace {

// The longest a round may go with no seat holding the turn: the half second after the local discard; at
// an online table also the other peers' acknowledgements, which travel in real time.
constexpr double LONGEST_TURN_GAP = 1.0;
constexpr double LONGEST_ONLINE_TURN_GAP = 10.0;

bool lifted(const CardView& card) {
  const auto* drag = card.object().getComponent<hand::Draggable>();
  return drag && drag->mDraggingBegun;
}

std::vector<std::string> viewsDiffer(const GameManager& game, const round::Round& model) {
  std::vector<std::string> broken;
  const int local = model.localSeat();
  if (local != 0 && game.mPlayerTarget) {
    for (const platform::Object* child : game.mPlayerTarget->children()) {
      const CardView* card = child->getComponent<CardView>();
      if (card && !model.isPlayerCard(card->mCard))
        broken.push_back("the hand shows " + card->toString() + ", which is not in the round's hand");
    }
    for (const rummy::Card& value : model.hand(local)) {
      const CardView* card = game.cardView(value);
      if (!card) {
        broken.push_back("the round's hand card " + value.toString() + " has no view");
      } else if (card->object().parent() != game.mPlayerTarget.get() && !lifted(*card)) {
        broken.push_back("the round's hand card " + value.toString() + " lies outside the hand");
      }
    }
  }
  const CardRef open = game.openCardView();
  if (model.openCard() && (!open || (open->object().parent() != game.mDiscardArea.get() && !lifted(*open))))
    broken.push_back("the round's open card is not shown on the pile");
  const CardRef top = game.deckTopView();
  if (model.deckTop() && (!top || (top->object().parent() != game.mDeck.get() && !lifted(*top))))
    broken.push_back("the round's closed deck top card is not shown on the deck");
  return broken;
}

}  // namespace

std::vector<std::string> TableInvariants::check(GameManager& game, double now) {
  std::vector<std::string> broken;
  const bool results = game.mResultScreen && game.mResultScreen->isShowing;
  if (!game.mGameBegun || game.mDealing || results || game.animated || !game.mCardsDeck) {
    mNoTurnSince = -1;
    return broken;
  }

  // Where a card is, is the round model's to say: it holds every card in exactly one place. The views
  // must show the same: the local hand's container holds the views of the local hand and nothing else,
  // the open card lies on the pile and the closed deck's top card on the deck.
  const round::Round* model = game.roundModel();
  if (!model) return {"no round model at a dealt table"};
  if (!model->places().consistent()) broken.push_back("the round model holds a card in two places or none");
  if (game.mRound && game.mRound->refusals() > 0)
    broken.push_back("the round refused " + std::to_string(game.mRound->refusals()) + " moves of the table");
  // The time-out's take and discard are shown one after the other; the model made both at once.
  if (!game.mPlayerTimeOut) {
    const std::vector<std::string> views = viewsDiffer(game, *model);
    broken.insert(broken.end(), views.begin(), views.end());
  }

  if (!game.mShowMode) {
    int turns = 0;
    for (const table::SeatView& seat : game.mPlayers) turns += seat.mIsTurn ? 1 : 0;
    if (turns > 1) broken.push_back(std::to_string(turns) + " seats have the turn");
    if (turns == 0) {
      // While another user's app is away the table waits for it (its return, or the service letting it
      // go); the gap counts from then.
      if (mNoTurnSince < 0 || (game.mSession && game.mSession->userAway())) mNoTurnSince = now;
      const double longest = game.isOnlineMode() ? LONGEST_ONLINE_TURN_GAP : LONGEST_TURN_GAP;
      if (now - mNoTurnSince > longest)
        broken.push_back("no seat has had the turn for over " + std::to_string(static_cast<int>(longest)) +
                         (longest == 1 ? " second" : " seconds"));
    } else {
      mNoTurnSince = -1;
    }
  } else {
    mNoTurnSince = -1;
  }
  return broken;
}

std::vector<std::string> TableInvariants::checkSettlement(GameManager& game) {
  std::vector<std::string> broken;
  table::SeatView* local = game.localPlayer();
  if (!local) return {"no local seat at the settlement"};
  const round::Round* model = game.roundModel();
  const std::optional<round::RoundSettled> settled = model ? model->settlement() : std::nullopt;
  if (!settled) return {"results without a settled round"};
  int others = 0;
  for (const table::SeatView& seat : game.mPlayers) {
    const int points = game.roundPoints(seat.mID);
    if (seat.mID == settled->winner) {
      if (points != 0) broken.push_back("the winner lost " + std::to_string(points));
      continue;
    }
    others += points;
    // Two sequences or more leave the loss uncapped, so only its sign is bounded.
    if (points < 0) broken.push_back("seat " + std::to_string(seat.mID) + " lost " + std::to_string(points));
  }
  if (settled->winnings != others)
    broken.push_back("winnings " + std::to_string(settled->winnings) + " but the losers' points sum to " +
                     std::to_string(others));
  const std::int64_t expected =
      local->mID == settled->winner ? static_cast<std::int64_t>(others) : -game.roundPoints(local->mID);
  const std::int64_t change = local->mChips - game.mRoundStartChips;
  if (change != expected)
    broken.push_back("local chips changed by " + std::to_string(change) + ", the settlement says " +
                     std::to_string(expected));
  return broken;
}

std::vector<std::string> TableInvariants::checkWrongShow(GameManager& game) {
  table::SeatView* local = game.localPlayer();
  if (!local) return {"no local seat at the wrong show"};
  const std::int64_t change = local->mChips - game.mRoundStartChips;
  if (change != -PlayerRules::FULL_COUNT)
    return {"a wrong first show changed the chips by " + std::to_string(change)};
  return {};
}

}  // namespace rummy::autoplay

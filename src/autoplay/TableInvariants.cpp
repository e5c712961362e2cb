#include "autoplay/TableInvariants.h"

#include <algorithm>
#include "platform/core/Object.h"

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

}  // namespace

std::vector<std::string> TableInvariants::check(GameManager& game, double now) {
  std::vector<std::string> broken;
  const bool results = game.mResultScreen && game.mResultScreen->isShowing;
  if (!game.mGameBegun || game.mDealing || results || game.animated || !game.mCardsDeck) {
    mNoTurnSince = -1;
    return broken;
  }

  // Where a card is, is the round model's to say: it holds every card in exactly one place. The table
  // must show the same: each seat's hand, the open card and the closed deck's top card.
  const round::Round* model = game.roundModel();
  if (!model) return {"no round model at a dealt table"};
  if (!model->places().consistent()) broken.push_back("the round model holds a card in two places or none");
  if (game.mRound && game.mRound->refusals() > 0)
    broken.push_back("the round refused " + std::to_string(game.mRound->refusals()) + " moves of the table");
  for (const table::SeatView& seat : game.mPlayers) {
    const std::size_t held = seat.mCards.size();
    if (held != 13 && held != 14)
      broken.push_back("hand of seat " + std::to_string(seat.mID) + " holds " + std::to_string(held) +
                       " cards");
    // The time-out's take and discard are shown one after the other; the model made both at once.
    if (game.mPlayerTimeOut) continue;
    std::vector<rummy::Card> shown;
    for (const CardRef& card : seat.mCards) {
      if (!card) {
        broken.push_back("hand of seat " + std::to_string(seat.mID) + " holds a destroyed card");
        continue;
      }
      shown.push_back(card->mCard);
    }
    const std::vector<rummy::Card>& modelled = model->hand(seat.mID);
    if (shown.size() != modelled.size() || !std::is_permutation(shown.begin(), shown.end(), modelled.begin()))
      broken.push_back("hand of seat " + std::to_string(seat.mID) + " differs from the round's");
  }
  if (!game.mPlayerTimeOut) {
    const std::optional<rummy::Card> open = model->openCard();
    if (game.mDiscardCard && open != game.mDiscardCard->mCard)
      broken.push_back("the open card " + game.mDiscardCard->toString() + " is not the round's");
    if (game.mTopCard && game.mTopCard->mIsDeckCard && model->deckTop() != game.mTopCard->mCard)
      broken.push_back("the closed deck's top card " + game.mTopCard->toString() + " is not the round's");
  }

  if (!game.mShowMode) {
    int turns = 0;
    for (const table::SeatView& seat : game.mPlayers) turns += seat.mIsTurn ? 1 : 0;
    if (turns > 1) broken.push_back(std::to_string(turns) + " seats have the turn");
    if (turns == 0) {
      if (mNoTurnSince < 0) mNoTurnSince = now;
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
  int others = 0;
  for (const table::SeatView& seat : game.mPlayers) {
    if (seat.mID == game.mValues.mRoundWinner) {
      if (seat.mRoundPoints != 0) broken.push_back("the winner lost " + std::to_string(seat.mRoundPoints));
      continue;
    }
    others += seat.mDropped ? GameManager::WRONG_SHOW_LOSS : seat.mRoundPoints;
    // Two sequences or more leave the loss uncapped, so only its sign is bounded.
    if (seat.mRoundPoints < 0)
      broken.push_back("seat " + std::to_string(seat.mID) + " lost " + std::to_string(seat.mRoundPoints));
  }
  if (game.mValues.mRoundWinnings != others)
    broken.push_back("winnings " + std::to_string(game.mValues.mRoundWinnings) +
                     " but the losers' points sum to " + std::to_string(others));
  const std::int64_t expected =
      local->mID == game.mValues.mRoundWinner ? static_cast<std::int64_t>(others) : -local->mRoundPoints;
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
  if (change != -GameManager::WRONG_SHOW_LOSS)
    return {"a wrong first show changed the chips by " + std::to_string(change)};
  return {};
}

}  // namespace rummy::autoplay

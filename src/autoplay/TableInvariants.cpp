#include "autoplay/TableInvariants.h"

#include "platform/core/Object.h"
#include "table/DeckView.h"
#include "table/ResultScreen.h"

namespace rummy::autoplay {

using table::CardRef;
using table::CardView;
using table::GameManager;

namespace {

// The longest a round may go with no seat holding the turn: the half second after the local discard.
constexpr double LONGEST_TURN_GAP = 1.0;

// 53 places per pack: the 52 natural cards by suit and face value, then the printed joker.
int indexOf(const rummy::Card& card) {
  const int inPack = card.isPrintedJoker() ? 52 : static_cast<int>(card.mSymbol) * 13 + (card.mFaceValue - 1);
  return card.mDeck * 53 + inPack;
}

std::string nameOf(int index) {
  const int pack = index / 53;
  const int inPack = index % 53;
  std::optional<rummy::Card> card =
      inPack == 52 ? rummy::Card::printedJoker(pack)
                   : rummy::Card::make(static_cast<CardSymbols>(inPack / 13), inPack % 13 + 1, pack);
  return card ? card->toString() : std::to_string(index);
}

}  // namespace

std::vector<std::string> TableInvariants::check(GameManager& game, double now) {
  std::vector<std::string> broken;
  const bool results = game.mResultScreen && game.mResultScreen->isShowing;
  if (!game.mGameBegun || game.mDealing || results || game.animated || !game.mCardsDeck) {
    mNoTurnSince = -1;
    return broken;
  }

  // Counted per card by a dense index first; the places are named only when something is wrong.
  const auto& list = game.mCardsDeck->mList;
  const int packs = list.NUM_OF_DECK;
  std::vector<int> counts(static_cast<std::size_t>(53 * packs), 0);
  int strays = 0;
  auto note = [&](const rummy::Card& card) {
    const int index = indexOf(card);
    if (index < 0 || index >= static_cast<int>(counts.size())) {
      ++strays;
      return;
    }
    ++counts[static_cast<std::size_t>(index)];
  };
  for (const table::SeatView& seat : game.mPlayers) {
    for (const CardRef& card : seat.mCards) {
      if (!card) {
        broken.push_back("hand of seat " + std::to_string(seat.mID) + " holds a destroyed card");
        continue;
      }
      note(card->mCard);
    }
    const std::size_t held = seat.mCards.size();
    if (held != 13 && held != 14)
      broken.push_back("hand of seat " + std::to_string(seat.mID) + " holds " + std::to_string(held) +
                       " cards");
  }
  if (game.mDiscardArea) {
    for (platform::Object* child : game.mDiscardArea->children()) {
      CardView* card = child->getComponent<CardView>();
      if (!card || card == game.mClosingCardObject.get()) continue;
      note(card->mCard);
    }
  }
  if (game.mClosingCardObject) note(game.mClosingCardObject->mCard);
  if (game.mJokerCardObject) note(game.mJokerCardObject->mCard);
  if (game.mTopCard && game.mTopCard->mIsDeckCard) note(game.mTopCard->mCard);
  for (std::size_t i = static_cast<std::size_t>(list.mDeckTopPtr); i < list.mDeck.size(); ++i) {
    if (std::optional<rummy::Card> card = rummy::Card::fromCode(list.mDeck[i])) note(*card);
  }
  if (strays > 0) broken.push_back(std::to_string(strays) + " cards that belong to no pack");
  for (std::size_t index = 0; index < counts.size(); ++index) {
    if (counts[index] == 1) continue;
    broken.push_back("card " + nameOf(static_cast<int>(index)) + " lies in " + std::to_string(counts[index]) +
                     " places");
  }

  if (!game.mShowMode) {
    int turns = 0;
    for (const table::SeatView& seat : game.mPlayers) turns += seat.mIsTurn ? 1 : 0;
    if (turns > 1) broken.push_back(std::to_string(turns) + " seats have the turn");
    if (turns == 0) {
      if (mNoTurnSince < 0) mNoTurnSince = now;
      if (now - mNoTurnSince > LONGEST_TURN_GAP)
        broken.push_back("no seat has had the turn for over a second");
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

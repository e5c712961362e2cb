/*
 * Judges a revealed deck in two stages: its hash must equal the commitment, then a Replay runs it
 * through the recorded events in the order they were seen. Replay keeps its own model of where the
 * cards lie, and the revealed order gives a face to cards the seat saw only from the back. Open
 * events are compared with that model, while hidden draws fill it in. The first mismatch becomes
 * the problem text and ends the run.
 */
#include "fairness/DeckAudit.h"

#include <algorithm>
#include <optional>
#include <type_traits>

#include "fairness/DeckCommitment.h"
#include "round/CardPlaces.h"
#include "round/ClosedDeckRefill.h"
#include "rules/CardNotation.h"

namespace rummy::fairness {

namespace {

using round::CardMoved;
using round::CardPlaces;
using round::Place;
using round::Zone;

// The revealed deck played through what the seat saw; the first thing that does not fit ends it.
class Replay {
 public:
  // Seats count from 1, hence one flag more than there are seats.
  Replay(const std::vector<Card>& deck, int seats)
      : mShowPending(static_cast<std::size_t>(seats) + 1, false) {
    mValid = mPlaces.reset(deck, seats);
    for (const Card& card : deck) mDealtOrder.push_back(card.toCode());
  }

  bool valid() const { return mValid; }
  const std::string& problem() const { return mProblem; }

  bool apply(const round::SeenEvent& seen) {
    std::visit(
        [this](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          // An open event reaches the overload for its own type, or the empty template if it has
          // none; the other kinds of SeenEvent go to hidden().
          if constexpr (std::is_same_v<S, round::Event>)
            std::visit([this](const auto& e) { this->event(e); }, s);
          else
            this->hidden(s);
        },
        seen);
    return mProblem.empty();
  }

  // To be called after the last event: cards counted into a refill that no DeckRefilled followed
  // leave mRefillPending above zero.
  bool finished() {
    if (mProblem.empty() && mRefillPending != 0) mProblem = "a refill of the closed deck was never completed";
    return mProblem.empty();
  }

 private:
  static int slot(const Place& to, int index) { return to.zone == Zone::Hand ? index : -1; }

  void event(const CardMoved& moved) {
    const std::string name = toNotation(moved.card);
    if (mPlaces.placeOf(moved.card) != moved.from) {
      mProblem = name + " was not where the revealed deck puts it";
      return;
    }
    // Lying in the closed deck is not enough: a card from below the top would mean another order
    // than the revealed one.
    if (moved.from.zone == Zone::ClosedDeck && mPlaces.deckTop() != moved.card) {
      mProblem = name + " came off the closed deck out of the revealed order";
      return;
    }
    mPlaces.move(moved.card, moved.to, slot(moved.to, moved.index));
  }

  void event(const round::DeckRefilled& refilled) {
    if (refilled.cards != mRefillPending) {
      mProblem = "a refill moved another number of cards than it announced";
      return;
    }
    // The open card stays behind, so a refill of 20 cards needs a pile of 21. The model's pile is
    // still whole here because the hidden moves were only counted.
    if (static_cast<int>(mPlaces.openPile().size()) != refilled.cards + 1) {
      mProblem = "a refill did not take the pile under the open card";
      return;
    }
    // The refill number is passed before it is raised: 0 for the first refill, 1 for the second.
    for (const Card& card : round::ClosedDeckRefill::refill(mPlaces.openPile(), mDealtOrder, mRefills++))
      mPlaces.move(card, {Zone::ClosedDeck, 0});
    mRefillPending = 0;
  }

  void event(const round::SeatDeclared& declared) {
    std::vector<Card> cards;
    for (const Meld& meld : declared.melds)
      cards.insert(cards.end(), meld.getAllCards().begin(), meld.getAllCards().end());
    // A copy, so that striking off the declared cards leaves the model's hand as it was.
    std::vector<Card> hand = mPlaces.hand(declared.seat);
    for (const Card& card : cards) {
      const auto held = std::find(hand.begin(), hand.end(), card);
      if (held == hand.end()) {
        mProblem = "seat " + std::to_string(declared.seat) + " declared " + toNotation(card) +
                   ", a card the revealed deck never gave it";
        return;
      }
      hand.erase(held);
    }
    // A show card laid face down is still in the model's hand. With 14 held and 13 declared, the
    // one left over must be that card, and its face is known only now.
    const std::size_t left = mShowPending.at(static_cast<std::size_t>(declared.seat)) ? 1 : 0;
    if (hand.size() != left) {
      mProblem =
          "seat " + std::to_string(declared.seat) + " declared other cards than the revealed deck gave it";
      return;
    }
    if (left == 1) mPlaces.move(hand.front(), {Zone::ShowCard, declared.seat});
    mShowPending.at(static_cast<std::size_t>(declared.seat)) = false;
  }

  template <typename E>
  void event(const E&) {}

  void hidden(const round::HiddenCardMoved& moved) {
    if (moved.from.zone == Zone::ClosedDeck) {
      const std::optional<Card> top = mPlaces.deckTop();
      if (!top) {
        mProblem = "a card came off an empty closed deck";
        return;
      }
      mPlaces.move(*top, moved.to, slot(moved.to, moved.index));
    } else if (moved.from.zone == Zone::OpenPile && moved.to.zone == Zone::ClosedDeck) {
      // Only counted: the cards move in the model when DeckRefilled arrives, since their new order
      // has to be derived from the whole pile.
      mRefillPending += 1;
    } else if (moved.from.zone == Zone::Hand && moved.to.zone == Zone::ShowCard &&
               moved.from.seat == moved.to.seat && moved.from.seat >= 1 &&
               moved.from.seat < static_cast<int>(mShowPending.size())) {
      // Which card left the hand is not known yet, so a flag stands for it until the seat
      // declares.
      mShowPending[static_cast<std::size_t>(moved.from.seat)] = true;
    } else {
      mProblem = "a hidden card moved where no rule moves a card unseen";
    }
  }

  void hidden(const round::HiddenShowStarted&) {}

  CardPlaces mPlaces;
  bool mValid = false;
  std::vector<std::string> mDealtOrder;
  std::vector<bool> mShowPending;
  int mRefills = 0;
  int mRefillPending = 0;
  std::string mProblem;
};

}  // namespace

// The hash comes first, so the replay's messages are only given for the deck that was committed
// to.
std::string DeckAudit::check(const std::vector<Card>& deck, std::string_view salt) const {
  if (deckCommitment(deck, salt) != mCommitment)
    return "the revealed deck is not the one committed to at the deal";
  Replay replay(deck, mSeats);
  if (!replay.valid()) return "the revealed deck holds a card twice";
  for (const round::SeenEvent& seen : mSeen)
    if (!replay.apply(seen)) return replay.problem();
  return replay.finished() ? std::string() : replay.problem();
}

}  // namespace rummy::fairness

#include "RoundPlay.h"

#include <algorithm>
#include <optional>
#include <random>

#include "round/ComputerSeat.h"
#include "rules/Deck.h"
#include "rules/PlayerRules.h"
#include "rules/Rummy.h"

namespace rummy::round {

namespace {

// A round that has not settled after this many steps is stuck.
constexpr int MAX_COMMANDS = 20000;
// How long the deal takes at the table before the first turn.
constexpr double DEAL_SECONDS = 5.0;

class Game {
 public:
  explicit Game(const RoundPlayOptions& options)
      : mOptions(options),
        mRound(RoundSetup{options.seats, options.localSeat, RoundPlay::shuffledDeck(options.seed),
                          RoundSetup::TURN_TIME_OUT_SECONDS}),
        mRandom(static_cast<std::mt19937::result_type>(options.seed * 2654435761u + 17)) {}

  RoundPlayResult run() {
    if (mOptions.log) mOptions.log->beginRound(mRound.setup(), mNow);
    send(Deal{});
    mNow += DEAL_SECONDS;
    send(BeginTurns{mOptions.localSeat != 0 ? mOptions.localSeat : 1});
    for (int steps = 0; mRound.phase() != Phase::Settled && steps < MAX_COMMANDS; ++steps) step();
    mResult.settled = mRound.phase() == Phase::Settled;
    mResult.winner = mRound.winner();
    mResult.wrongShowSeat = mRound.wrongShowSeat();
    mResult.refills = mRound.refills();
    mResult.endTime = mNow;
    return mResult;
  }

 private:
  Outcome send(const Command& command) {
    std::optional<Round> before;
    if (mOptions.onCommand) before = mRound;
    Outcome outcome = mRound.apply(command, mNow);
    if (mOptions.log) mOptions.log->record(mNow, command, outcome);
    if (mOptions.onCommand) mOptions.onCommand(*before, mRound, command, outcome);
    ++mResult.commands;
    if (!outcome.accepted()) ++mResult.refused;
    return outcome;
  }

  bool chance(int percent) {
    return mOptions.mischief && std::uniform_int_distribution<int>(0, 99)(mRandom) < percent;
  }
  double think(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom) / 10.0; }
  int anySeat() { return std::uniform_int_distribution<int>(1, mRound.seatCount())(mRandom); }

  void step() {
    switch (mRound.phase()) {
      case Phase::Turns: {
        const int seat = mRound.turnSeat();
        if (mRound.seat(seat).isComputer) {
          computerTurn(seat);
        } else {
          botTurn(seat);
        }
        break;
      }
      case Phase::Show:
        arrangeAndDeclare(mRound.showingSeat());
        break;
      case Phase::Declarations:
        for (int seat = 1; seat <= mRound.seatCount(); ++seat) {
          const SeatState& state = mRound.seat(seat);
          if (state.declared || state.dropped) continue;
          mNow += 0.1;
          if (state.isComputer) {
            send(ComputerSeat::declaration(mRound, seat));
          } else {
            arrangeAndDeclare(seat);
          }
          if (mRound.phase() != Phase::Declarations) break;
        }
        break;
      default:
        break;
    }
  }

  void computerTurn(int seat) {
    if (chance(1)) {
      send(DropSeat{seat});
      return;
    }
    if (!mRound.seat(seat).drawnThisTurn) {
      mNow += think(10, 69);
      send(ComputerSeat::chooseTake(mRound, seat));
    }
    mNow += think(20, 49);
    send(ComputerSeat::chooseFinish(mRound, seat));
  }

  // Commands the round must refuse at this point of the bot's turn.
  void misbehave(int seat) {
    const std::vector<Card>& hand = mRound.hand(seat);
    const int other = mRound.nextSeat(seat);
    if (!mRound.seat(seat).drawnThisTurn) send(Discard{seat, hand.front()});
    if (other != 0) send(TakeDeckTop{other});
    send(Group{seat, {hand.begin(), hand.begin() + 3}});
    send(TimeOut{seat});
    send(Reorder{seat, {hand.begin(), hand.end() - 1}});
  }

  void botTurn(int seat) {
    mNow += think(5, 40);
    if (chance(5)) misbehave(seat);
    if (chance(3)) {
      mNow = *mRound.turnDeadline();
      send(TimeOut{seat});
      return;
    }
    if (chance(2)) {
      send(HandToComputer{seat});
      return;
    }
    if (chance(2)) send(DropSeat{anySeat()});
    if (mRound.phase() != Phase::Turns || mRound.turnSeat() != seat) return;

    if (!mRound.seat(seat).drawnThisTurn) {
      const std::optional<Card> open = mRound.openCard();
      const bool useful =
          open && PlayerRules::isDiscardCardUseful(mRound.hand(seat), *open, mRound.cutJoker());
      const int slot = std::uniform_int_distribution<int>(0, 13)(mRandom);
      if (open && (useful || !mRound.deckTop())) {
        send(TakeOpenCard{seat, slot});
      } else {
        send(TakeDeckTop{seat});
      }
      mNow += think(3, 10);
    }
    if (std::uniform_int_distribution<int>(0, 3)(mRandom) == 0) {
      std::vector<Card> order = mRound.hand(seat);
      std::shuffle(order.begin(), order.end(), mRandom);
      send(Reorder{seat, order});
    }
    const std::vector<Card> hand = mRound.hand(seat);
    const Rummy analyser(mRound.cutJoker());
    for (std::size_t i = 0; i < hand.size(); ++i) {
      std::vector<Card> rest = hand;
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
      std::vector<Meld> melds = analyser.getMelds(rest);
      if (!rest.empty() || !PlayerRules::isShow(melds, mRound.cutJoker())) continue;
      send(Show{seat, hand[i]});
      return;
    }
    if (chance(2)) {
      // A show the hand cannot back: the declaration will be wrong.
      send(Show{seat, hand.back()});
      return;
    }
    const std::optional<Card> discard = PlayerRules::getDiscardCard(hand, mRound.cutJoker());
    send(Discard{seat, discard ? *discard : hand.back()});
  }

  // Groups the analyser's melds of three cards or more and declares, as the user does with the buttons.
  void arrangeAndDeclare(int seat) {
    std::vector<Card> cards = mRound.hand(seat);
    const std::vector<Meld> melds = Rummy(mRound.cutJoker()).getMelds(cards);
    for (const Meld& meld : melds) {
      if (meld.getCardCount() < 3) continue;
      mNow += 0.5;
      send(Group{seat, meld.getAllCards()});
    }
    if (chance(5)) send(Group{seat, {mRound.hand(seat).front()}});
    mNow += 0.5;
    send(Declare{seat, std::nullopt});
  }

  const RoundPlayOptions& mOptions;
  Round mRound;
  std::mt19937 mRandom;
  double mNow = 0;
  RoundPlayResult mResult;
};

}  // namespace

std::vector<Card> RoundPlay::shuffledDeck(std::uint64_t seed) {
  Deck deck;
  deck.createDeck();
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  deck.updateDeck(Deck::shuffleIndices(deck.mDeck, random));
  std::vector<Card> cards;
  for (const std::string& code : deck.mDeck) cards.push_back(*Card::fromCode(code));
  return cards;
}

RoundPlayResult RoundPlay::play(const RoundPlayOptions& options) {
  return Game(options).run();
}

}  // namespace rummy::round

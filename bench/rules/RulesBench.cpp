// Speed of the analyser and the rule checks on random 14-card hands, each the top of a freshly shuffled
// two-pack deck with a random cut joker. The bound that matters: getMelds at most 10 us per hand.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "rules/Deck.h"
#include "rules/Player.h"
#include "rules/Rummy.h"

namespace {

using namespace rummy;

// One prepared case shared by the benchmarks below, which read it and never write to it.
struct Hand {
  std::vector<Card> mCards;
  CutJoker mCut;
  std::vector<Meld> mMelds;  // the analyser's melds, as a computer seat would declare them
};

// Builds the hands on the first call and returns the same vector afterwards. Each benchmark calls
// it before its timed loop, so dealing and melding are not measured, and the fixed seed keeps the
// hands the same from run to run.
const std::vector<Hand>& hands() {
  static const std::vector<Hand> all = [] {
    constexpr int HAND_COUNT = 4096;
    constexpr int HAND_SIZE = 14;
    std::mt19937 random(12345);
    std::vector<Hand> result;
    for (int i = 0; i < HAND_COUNT; ++i) {
      Deck deck;
      deck.createDeck();
      deck.updateDeck(Deck::shuffleIndices(deck.mDeck, random));
      Hand hand;
      // The cut joker and 14 cards make 15 draws from a fresh two-pack deck, so it cannot run out
      // and the results are dereferenced unchecked.
      hand.mCut = CutJoker::fromCard(*deck.getCard());
      for (int c = 0; c < HAND_SIZE; ++c) hand.mCards.push_back(*deck.getCard());
      // getMelds works on a copy, so mCards stays as dealt.
      std::vector<Card> cards = hand.mCards;
      hand.mMelds = Rummy(hand.mCut).getMelds(cards);
      result.push_back(std::move(hand));
    }
    return result;
  }();
  return all;
}

void getMelds(benchmark::State& state) {
  const std::vector<Hand>& all = hands();
  std::vector<Card> cards;
  size_t i = 0;
  for (auto _ : state) {
    // The index wraps round: with 4096 hands, iteration 4096 takes hand 0 again.
    const Hand& hand = all[i++ % all.size()];
    // The copy is timed too, but reusing one vector spares an allocation per iteration.
    cards = hand.mCards;
    benchmark::DoNotOptimize(Rummy(hand.mCut).getMelds(cards));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(getMelds);

void sortHand(benchmark::State& state) {
  const std::vector<Hand>& all = hands();
  std::vector<Card> cards;
  size_t i = 0;
  for (auto _ : state) {
    const Hand& hand = all[i++ % all.size()];
    cards = hand.mCards;
    Rummy rummy(hand.mCut);
    benchmark::DoNotOptimize(rummy.sort(cards));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(sortHand)->Name("sort");

void isShow(benchmark::State& state) {
  const std::vector<Hand>& all = hands();
  size_t i = 0;
  for (auto _ : state) {
    const Hand& hand = all[i++ % all.size()];
    benchmark::DoNotOptimize(Player::isShow(hand.mMelds, hand.mCut));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(isShow);

void getLosingPoints(benchmark::State& state) {
  const std::vector<Hand>& all = hands();
  std::vector<Player> seats(all.size());
  // Seats get their melds before the loop, so only the scoring is timed.
  for (size_t s = 0; s < all.size(); ++s) seats[s].mPlayerMelds = all[s].mMelds;
  size_t i = 0;
  for (auto _ : state) {
    size_t s = i++ % all.size();
    benchmark::DoNotOptimize(seats[s].getLosingPoints(all[s].mCut));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(getLosingPoints);

}  // namespace

BENCHMARK_MAIN();

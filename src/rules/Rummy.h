#pragma once

#include <vector>

#include "Card.h"
#include "CutJoker.h"
#include "Meld.h"

namespace rummy {

// The hand analyser: a greedy, order-dependent search for natural runs, sets, half runs and half sets,
// followed by spreading the jokers over the unfinished groups. Its order of searches, the sorts between
// them and the joker rule are its behaviour (discards, the sorted hand and declarations come from it),
// so it is deliberately not an optimiser.
//
// Most operations take a list and change it in place: they sort it and take out the cards they put into
// melds; what is left (the leftover) is part of the result. The analyser is cheap to make: it holds the
// round's cut joker and one working list, and every call starts from the cards it is given.
class Rummy {
 public:
  static constexpr int JOKER_VALUE = Card::JOKER_VALUE;

  explicit Rummy(CutJoker cutJoker = {}) : mCutJoker(cutJoker) {}

  const CutJoker& cutJoker() const { return mCutJoker; }
  bool isJoker(const Card& card) const { return mCutJoker.isJoker(card); }

  // Pair tests; a null card is never part of a pair.
  static bool isSequence(const Card& a, const Card& b);
  static bool isHalfSequence(const Card* a, const Card* b);
  static bool isSet(const Card& card, const Card* other);
  static int getRankDifference(const Card& a, const Card& b);
  static int getValueDifference(const Card& a, const Card& b);
  static int getFaceValueDifference(const Card& a, const Card& b);

  // Group tests; both sort the meld's own list.
  static bool isPureSequence(Meld& meld);
  static bool isValidSet(Meld& meld, int k);
  // Drops the cards of rank 10 or less from a meld that holds an ace and a picture (Q-K-A stays,
  // K-A-2 loses its 2).
  static void makeProperSequence(Meld& meld);

  std::vector<Meld> getPureSequences(std::vector<Card>& cards) const;
  std::vector<Meld> getSequences(std::vector<Card>& cards) const;
  // Merges the two run lists, settling overlaps; runs it drops keep their cards in the caller's pool.
  std::vector<Meld> optimizeSequences(std::vector<Meld>& rankRuns, std::vector<Meld>& valueRuns) const;
  // -1: no shared card (or `rankRun` empty), or equal points and sizes that differ; 0: shared cards,
  // equal points and size; 1 / 2: the rank run / the value run had fewer points and lost the shared cards.
  int compareMelds(Meld& rankRun, Meld& valueRun) const;
  std::vector<Meld> getAllSequences(std::vector<Card>& cards) const;
  std::vector<Meld> getSets(std::vector<Card>& cards) const;
  std::vector<Meld> getHalfSets(std::vector<Card>& cards) const;
  std::vector<Meld> getHalfSequences(std::vector<Card>& cards) const;
  std::vector<Card> getJokers(std::vector<Card>& cards) const;
  void makeMeldWithJokers(std::vector<Meld>& melds, std::vector<Card>& jokers) const;
  std::vector<Meld> getMelds(std::vector<Card>& cards) const;
  std::vector<Meld> getSequenceMelds(std::vector<Card>& cards) const;
  std::vector<Meld> getSetMelds(std::vector<Card>& cards) const;
  // The hand laid out: meld cards first, then the leftover, then unused jokers. Empties and refills
  // `cards` and returns it.
  std::vector<Card>& sort(std::vector<Card>& cards);

 private:
  std::vector<Meld> getChainedSequences(std::vector<Card>& cards) const;
  std::vector<Meld> getSetsOfAtLeast(std::vector<Card>& cards, int k, bool sortBySymbol) const;

  CutJoker mCutJoker;
  std::vector<Card> mCards;
};

}  // namespace rummy

/*
 * Splits a hand into runs, sets and joker-filled groups by greedy search. The searches take the
 * card list by reference and remove what they group, so the order of calls decides which group
 * gets a card. Natural runs are sought twice, on copies in rank and in face-value order, and
 * overlaps are settled before the hand gives up the cards; sets, jokers, half runs and half sets
 * then work on what is left. `getMelds` ties the steps together and leaves ungrouped cards in the
 * caller's list, while `sort` uses similar steps only to order a hand.
 */
#include "Rummy.h"

#include <algorithm>
#include <cstdlib>

#include "CardSort.h"
#include "Orderings.h"

namespace rummy {

namespace {

// Takes one copy of each given card out of the list (cards are values; identity is suit, face, pack).
void removeCards(std::vector<Card>& list, const std::vector<Card>& cards) {
  for (const Card& card : cards) {
    auto found = std::find(list.begin(), list.end(), card);
    // Only the first match goes, and a card that is not in the list is skipped.
    if (found != list.end()) list.erase(found);
  }
}

// The pack is ignored: the two run searches work on separate copies of the hand and may pick
// different packs' H5, which must still count as an overlap.
bool sameFaceAndSuit(const Card& a, const Card& b) {
  return a.mFaceValue == b.mFaceValue && a.mSymbol == b.mSymbol;
}

// Removes from the meld every card that matches one of `shared` by face value and suit.
void removeMatching(Meld& meld, const std::vector<Card>& shared) {
  std::vector<Card>& cards = meld.getAllCards();
  std::erase_if(cards, [&](const Card& card) {
    return std::any_of(shared.begin(), shared.end(), [&](const Card& s) { return sameFaceAndSuit(card, s); });
  });
}

void appendMelds(std::vector<Meld>& to, std::vector<Meld>& from) {
  for (Meld& meld : from) to.push_back(std::move(meld));
}

}  // namespace

// ---- Pair tests -------------------------------------------------------------------------------------

int Rummy::getRankDifference(const Card& a, const Card& b) {
  return std::abs(a.mRank - b.mRank);
}
int Rummy::getValueDifference(const Card& a, const Card& b) {
  return std::abs(a.mValue - b.mValue);
}
int Rummy::getFaceValueDifference(const Card& a, const Card& b) {
  return std::abs(a.mFaceValue - b.mFaceValue);
}

bool Rummy::isSequence(const Card& a, const Card& b) {
  if (a.mSymbol != b.mSymbol) return false;
  // K-A passes by rank (13 and 14). A-2 is 14 against 2 by rank, so only the face values 1 and 2
  // can link it, provided the point values do not differ by exactly 1.
  return getRankDifference(a, b) == 1 || (getValueDifference(a, b) != 1 && getFaceValueDifference(a, b) == 1);
}

bool Rummy::isHalfSequence(const Card* a, const Card* b) {
  if (a == nullptr || b == nullptr || a->mSymbol != b->mSymbol) return false;
  int rank = getRankDifference(*a, *b);
  int face = getFaceValueDifference(*a, *b);
  // Neighbours, or one card missing between them: 5-7 and Q-A pass by rank, A-3 only by face
  // value, under the same condition on point values.
  return rank == 1 || rank == 2 || (getValueDifference(*a, *b) != 1 && (face == 1 || face == 2));
}

bool Rummy::isSet(const Card& card, const Card* other) {
  return other != nullptr && card.mSymbol != other->mSymbol && card.mFaceValue == other->mFaceValue;
}

// ---- Group tests ------------------------------------------------------------------------------------

bool Rummy::isPureSequence(Meld& meld) {
  // Reorders the meld whatever the answer, so a caller that needs its order passes a copy. A K Q
  // passes as ranks 14 13 12; A 2 3 fails there (14 3 2) but passes the face-value test as 1 2 3.
  // Suits are compared only from three cards on, so callers check the size first.
  std::vector<Card>& cards = meld.getAllCards();
  if (cards.size() >= 3) {
    sortBy(cards, ValueSorter{});
    sortBy(cards, RankSorter{});
    for (const Card& card : cards) {
      if (card.mSymbol != cards.front().mSymbol) return false;
    }
    bool byRank = true;
    for (size_t i = 1; i < cards.size(); ++i) {
      if (getRankDifference(cards[i - 1], cards[i]) != 1) byRank = false;
    }
    if (byRank) return true;
  }
  sortBy(cards, ValueSorter{});
  if (cards.size() < 2) return false;
  for (size_t i = 1; i < cards.size(); ++i) {
    if (getFaceValueDifference(cards[i - 1], cards[i]) != 1) return false;
  }
  return true;
}

bool Rummy::isValidSet(Meld& meld, int k) {
  std::vector<Card>& cards = meld.getAllCards();
  // `k` is one less than the smallest size accepted: 2 asks for three cards, 1 for two.
  if (static_cast<int>(cards.size()) <= k) return false;
  sortBy(cards, ValueSorter{});
  // Equal suits end up side by side, so comparing neighbours is enough: S7 H7 H7 fails on its last
  // pair.
  sortBy(cards, SymbolSort{});
  if (cards.size() < 2) return false;
  for (size_t i = 1; i < cards.size(); ++i) {
    if (cards[i - 1].mRank != cards[i].mRank || cards[i - 1].mSymbol == cards[i].mSymbol) return false;
  }
  return true;
}

void Rummy::makeProperSequence(Meld& meld) {
  std::vector<Card>& cards = meld.getAllCards();
  bool ace = std::any_of(cards.begin(), cards.end(), [](const Card& c) { return c.mFaceValue == 1; });
  bool picture = std::any_of(cards.begin(), cards.end(), [](const Card& c) {
    return c.mFaceCard == FaceCards::Jack || c.mFaceCard == FaceCards::Queen ||
           c.mFaceCard == FaceCards::King;
  });
  // An ace can link to both the 2 and the king, giving a chain such as 2 A K Q. The ace has rank
  // 14 and stays; the 2 goes, leaving A K Q.
  if (ace && picture) std::erase_if(cards, [](const Card& c) { return c.mRank <= 10; });
}

// ---- Natural runs -----------------------------------------------------------------------------------

// Each position starts a chain that grows by the first neighbour found scanning from the start. The
// list shrinks under the loop and positions are not adjusted, so some cards never start a chain.
std::vector<Meld> Rummy::getChainedSequences(std::vector<Card>& cards) const {
  std::vector<Meld> runs;
  Meld meld;  // reused: the searches run per hand, many times a second
  for (size_t i = 0; i < cards.size(); ++i) {
    meld.clear();
    meld.addCard(cards[i]);
    for (size_t j = 0; j < cards.size(); ++j) {
      if (j == i) continue;
      // One pass, compared with the chain's last card, so growth follows the list order. In 9 8 7
      // of one suit, starting at 9 takes all three, while starting at 8 takes 9 and stops, since 7
      // does not follow 9.
      if (isSequence(*meld.getLastCard(), cards[j])) meld.addCard(cards[j]);
    }
    if (meld.getCardCount() > 2) makeProperSequence(meld);
    // Trimming may have shortened the chain, hence the second count. The run test is needed too:
    // with H5 and both packs' H6, a start at H6 chains 6 5 6, which repeats a rank and fails.
    if (meld.getCardCount() > 2 && isPureSequence(meld)) {
      removeCards(cards, meld.getAllCards());
      runs.push_back(meld);
    }
  }
  return runs;
}

std::vector<Meld> Rummy::getPureSequences(std::vector<Card>& cards) const {
  if (cards.empty()) return {};
  // Descending order lets a chain run down from the ace: A K Q J 3 2 of one suit gives A K Q J.
  // `getSequences` sees A 2 3 J Q K and can give A 2 3, so both searches may claim the ace.
  sortBy(cards, RankSorter{});
  return getChainedSequences(cards);
}

std::vector<Meld> Rummy::getSequences(std::vector<Card>& cards) const {
  sortBy(cards, ValueSorter{});
  return getChainedSequences(cards);
}

int Rummy::compareMelds(Meld& rankRun, Meld& valueRun) const {
  // Results: -1 nothing shared, 0 a full tie with both runs untouched, 1 the rank run gave up the
  // shared cards, 2 the value run did.
  if (rankRun.getCardCount() == 0) return -1;
  std::vector<Card> shared;
  for (const Card& card : rankRun.getAllCards()) {
    const std::vector<Card>& other = valueRun.getAllCards();
    if (std::any_of(other.begin(), other.end(), [&](const Card& o) { return sameFaceAndSuit(card, o); })) {
      shared.push_back(card);
    }
  }
  if (shared.empty()) return -1;
  int rankSum = rankRun.getCardSum(mCutJoker);
  int valueSum = valueRun.getCardSum(mCutJoker);
  bool rankLoses = rankSum < valueSum;
  if (rankSum == valueSum) {
    if (rankRun.getCardCount() == valueRun.getCardCount()) return 0;
    // Equal points, different sizes: keeping both would put the shared cards into two runs at once, so
    // the shorter run gives them up.
    rankLoses = rankRun.getCardCount() < valueRun.getCardCount();
  }
  if (rankLoses) {
    removeMatching(rankRun, shared);
    return 1;
  }
  removeMatching(valueRun, shared);
  return 2;
}

std::vector<Meld> Rummy::optimizeSequences(std::vector<Meld>& rankRuns, std::vector<Meld>& valueRuns) const {
  // Runs are marked rather than erased, so the indexes stay valid through the pairwise pass.
  std::vector<bool> rankKept(rankRuns.size(), true);
  std::vector<bool> valueKept(valueRuns.size(), true);
  const size_t valueCount = valueRuns.size();
  for (size_t r = 0; r < rankRuns.size(); ++r) {
    for (size_t v = 0; v < valueCount; ++v) {
      switch (compareMelds(rankRuns[r], valueRuns[v])) {
        case 0:
          // H5 H6 H7 found by both searches ties here; dropping the value run keeps its cards from
          // being melded twice.
          valueKept[v] = false;
          break;
        case 1:
          makeProperSequence(rankRuns[r]);
          if (rankRuns[r].getCardCount() <= 2) rankKept[r] = false;
          break;
        case 2:
          makeProperSequence(valueRuns[v]);
          // If A 2 3 loses its ace to A K Q J, only 2 3 remains and the run is dropped.
          if (valueRuns[v].getCardCount() <= 2) valueKept[v] = false;
          break;
        default:
          break;
      }
    }
  }
  std::vector<Meld> result;
  for (size_t r = 0; r < rankRuns.size(); ++r) {
    if (rankKept[r]) result.push_back(rankRuns[r]);
  }
  for (size_t v = 0; v < valueRuns.size(); ++v) {
    if (valueKept[v]) result.push_back(valueRuns[v]);
  }
  return result;
}

std::vector<Meld> Rummy::getAllSequences(std::vector<Card>& cards) const {
  sortBy(cards, ValueSorter{});
  // Both searches consume their list, so each gets a copy. `cards` itself loses only the runs that
  // survive; cards trimmed or dropped stay available for sets and half groups.
  std::vector<Card> rankPool = cards;
  std::vector<Meld> rankRuns = getPureSequences(rankPool);
  std::vector<Card> valuePool = cards;
  std::vector<Meld> valueRuns = getSequences(valuePool);
  std::vector<Meld> runs = optimizeSequences(rankRuns, valueRuns);
  for (const Meld& run : runs) removeCards(cards, run.getAllCards());
  return runs;
}

// ---- Sets -------------------------------------------------------------------------------------------

// Each candidate is compared with the meld's last card only, so a second copy of a suit (other pack) can
// enter and spoil the whole meld; which sets are found depends on the starting card.
std::vector<Meld> Rummy::getSetsOfAtLeast(std::vector<Card>& cards, int k, bool sortBySymbol) const {
  std::vector<Meld> sets;
  Meld meld;
  for (size_t i = 0; i < cards.size(); ++i) {
    meld.clear();
    meld.addCard(cards[i]);
    if (sortBySymbol) sortBy(cards, SymbolSort{});
    for (const Card& card : cards) {
      // The scan meets the start card again; `addCard` refuses it as already in, so no index check
      // is needed.
      if (isSet(card, meld.getLastCard())) meld.addCard(card);
    }
    meld.sort();
    if (meld.getCardCount() > k && isValidSet(meld, k)) {
      removeCards(cards, meld.getAllCards());
      sets.push_back(meld);
    }
  }
  return sets;
}

std::vector<Meld> Rummy::getSets(std::vector<Card>& cards) const {
  return getSetsOfAtLeast(cards, 2, true);
}

std::vector<Meld> Rummy::getHalfSets(std::vector<Card>& cards) const {
  return getSetsOfAtLeast(cards, 1, false);
}

// ---- Half runs and jokers ---------------------------------------------------------------------------

std::vector<Meld> Rummy::getHalfSequences(std::vector<Card>& cards) const {
  std::vector<Meld> halfRuns;
  Meld meld;
  for (size_t i = 0; i < cards.size(); ++i) {
    meld.clear();
    meld.addCard(cards[i]);
    bool gap = false;
    for (size_t j = 0; j < cards.size(); ++j) {
      if (j == i) continue;
      const Card& card = cards[j];
      if (!isHalfSequence(meld.getLastCard(), &card)) continue;
      if (getRankDifference(*meld.getLastCard(), card) == 2) {
        // One missing rank is allowed, as one joker can fill it: from 5 7 9 the 7 joins 5, then 9
        // would open a second gap and is left out.
        if (!gap) meld.addCard(card);
        gap = true;
      } else {
        meld.addCard(card);
      }
      // Keeps the highest face value last, so the next candidate is measured against the top of
      // the chain.
      meld.sort();
    }
    if (meld.getCardCount() >= 2) {
      removeCards(cards, meld.getAllCards());
      halfRuns.push_back(meld);
    }
  }
  return halfRuns;
}

std::vector<Card> Rummy::getJokers(std::vector<Card>& cards) const {
  std::vector<Card> jokers;
  for (const Card& card : cards) {
    // Wild cards go ahead of printed jokers, and `makeMeldWithJokers` deals from the front, so
    // printed ones are used last.
    if (isJoker(card) && !card.isPrintedJoker()) jokers.push_back(card);
  }
  for (const Card& card : cards) {
    if (card.isPrintedJoker()) jokers.push_back(card);
  }
  std::erase_if(cards, [&](const Card& card) { return isJoker(card); });
  return jokers;
}

void Rummy::makeMeldWithJokers(std::vector<Meld>& melds, std::vector<Card>& jokers) const {
  size_t n = std::min(melds.size(), jokers.size());
  // With three melds and two jokers, the two worth most get one each and the third stays as it is.
  sortBy(melds, MeldSumComparer{mCutJoker});
  for (size_t i = 0; i < n; ++i) melds[i].addCard(jokers[i]);
  jokers.erase(jokers.begin(), jokers.begin() + static_cast<std::ptrdiff_t>(n));
}

// ---- Whole hands ------------------------------------------------------------------------------------

std::vector<Meld> Rummy::getMelds(std::vector<Card>& cards) const {
  // Runs and sets come before `getJokers`, so a wild card can still serve as itself in a natural
  // group.
  std::vector<Meld> runs = getAllSequences(cards);
  std::vector<Meld> sets = getSets(cards);
  std::vector<Card> jokers = getJokers(cards);
  std::vector<Meld> halfRuns = getHalfSequences(cards);
  // Half runs are served first, then half sets, sets and runs; each call removes the jokers it
  // deals, so later groups get only the rest.
  if (!jokers.empty()) makeMeldWithJokers(halfRuns, jokers);
  std::vector<Meld> halfSets = getHalfSets(cards);
  if (!jokers.empty() && !halfSets.empty()) makeMeldWithJokers(halfSets, jokers);
  if (!jokers.empty() && !sets.empty()) makeMeldWithJokers(sets, jokers);
  // `isShow` requires a pure run, so a lone run is left without a joker, and of several the first
  // is set aside and put back at the end.
  if (!jokers.empty() && runs.size() >= 2) {
    // The first run found never receives a joker here.
    Meld first(runs.front().getAllCards());
    runs.erase(runs.begin());
    makeMeldWithJokers(runs, jokers);
    runs.push_back(std::move(first));
  }
  cards.insert(cards.end(), jokers.begin(), jokers.end());

  if (cards.empty()) {
    // Everything is melded: the two-card half groups are worth more as leftover than as groups.
    auto dissolve = [&](std::vector<Meld>& melds) {
      // The cards are copied out before the meld is erased. With other cards left over this step
      // does not run, and two-card groups stay in the result for callers to judge.
      std::erase_if(melds, [&](Meld& meld) {
        if (meld.getCardCount() >= 3) return false;
        cards.insert(cards.end(), meld.getAllCards().begin(), meld.getAllCards().end());
        return true;
      });
    };
    dissolve(halfRuns);
    dissolve(halfSets);
    sortBy(cards, ValueSorter{});
  }

  std::vector<Meld> melds;
  melds.reserve(runs.size() + sets.size() + halfRuns.size() + halfSets.size());
  // The order matters: `isShow` stops counting at the first invalid group, so groups likely to be
  // incomplete go last.
  appendMelds(melds, runs);
  appendMelds(melds, sets);
  appendMelds(melds, halfRuns);
  appendMelds(melds, halfSets);
  return melds;
}

std::vector<Meld> Rummy::getSequenceMelds(std::vector<Card>& cards) const {
  sortBy(cards, RankSorter{});
  std::vector<Meld> runs = getAllSequences(cards);
  // Jokers not dealt below end up neither in `cards` nor in the result.
  std::vector<Card> jokers = getJokers(cards);
  std::vector<Meld> halfRuns = getHalfSequences(cards);
  if (!jokers.empty()) makeMeldWithJokers(halfRuns, jokers);
  appendMelds(runs, halfRuns);
  return runs;
}

std::vector<Meld> Rummy::getSetMelds(std::vector<Card>& cards) const {
  std::vector<Meld> sets = getSets(cards);
  std::vector<Card> jokers = getJokers(cards);
  std::vector<Meld> halfSets = getHalfSets(cards);
  if (!jokers.empty()) makeMeldWithJokers(halfSets, jokers);
  // A single half set is not returned, and its cards are no longer in `cards` either;
  // `getDiscardCard` therefore passes a copy of the hand.
  if (halfSets.size() >= 2) appendMelds(sets, halfSets);
  return sets;
}

std::vector<Card>& Rummy::sort(std::vector<Card>& cards) {
  sortBy(cards, ValueSorter{});
  // The searches consume `mCards`, while `cards` is emptied and refilled from the groups they
  // find.
  mCards = cards;
  std::vector<Meld> runs = getAllSequences(mCards);
  std::vector<Meld> sets = getSets(mCards);
  std::vector<Card> jokers = getJokers(mCards);
  std::vector<Meld> halfRuns = getHalfSequences(mCards);
  if (!jokers.empty()) makeMeldWithJokers(halfRuns, jokers);
  std::vector<Meld> halfSets = getHalfSets(mCards);
  // Compares the jokers still left with the number of half runs: three jokers and one half run
  // leave two, so half sets get some; two jokers leave one, which stays at the end of the hand.
  if (jokers.size() > halfRuns.size()) makeMeldWithJokers(halfSets, jokers);

  cards.clear();
  for (const std::vector<Meld>* group : {&runs, &sets, &halfRuns, &halfSets}) {
    for (const Meld& meld : *group)
      cards.insert(cards.end(), meld.getAllCards().begin(), meld.getAllCards().end());
  }
  cards.insert(cards.end(), mCards.begin(), mCards.end());
  cards.insert(cards.end(), jokers.begin(), jokers.end());
  mCards.clear();
  return cards;
}

}  // namespace rummy

#include "PlayerRules.h"

#include <algorithm>
#include <cstdlib>

#include "CardSort.h"
#include "Orderings.h"
#include "Rummy.h"

namespace rummy {

namespace {

int cardCount(const std::vector<Meld>& melds) {
  int count = 0;
  for (const Meld& meld : melds) count += meld.getCardCount();
  return count;
}

// Shared by both gap tests: `key` is rank or face value, `cards` already in the test's order.
template <class Key>
bool fitsWithJokers(const std::vector<Card>& cards, const std::vector<Card>& jokers, int n, Key key) {
  int gaps = 0;
  for (size_t i = 1; i < cards.size(); ++i) {
    const Card& a = cards[i - 1];
    const Card& b = cards[i];
    if (a.mSymbol != b.mSymbol) return false;
    if (key(a) == key(b)) return false;
    gaps += std::abs(key(a) - key(b)) - 1;
  }
  return n == static_cast<int>(cards.size() + jokers.size()) && gaps <= static_cast<int>(jokers.size());
}

}  // namespace

MeldState PlayerRules::isValidMeldGroup(const Meld& meld, const CutJoker& cutJoker) {
  const int n = meld.getCardCount();
  if (n < 3) return MeldState::NONE;
  Meld pure = meld;
  if (Rummy::isPureSequence(pure)) return MeldState::PURE_SEQ;
  if (isSequence(meld, cutJoker)) return MeldState::IMPURE_SEQ;
  Meld set = meld;
  if (Rummy::isValidSet(set, 2)) return MeldState::SET;
  std::vector<Card> naturals = meld.getAllCards();
  std::vector<Card> jokers = Rummy(cutJoker).getJokers(naturals);
  Meld naturalMeld(naturals);
  if (!jokers.empty() && Rummy::isValidSet(naturalMeld, 1)) return MeldState::JOKER_MELD;
  if (n == static_cast<int>(jokers.size()) + 1) return MeldState::JOKER_MELD;
  return MeldState::NONE;
}

bool PlayerRules::isPureSequence(const Meld& meld, const CutJoker& cutJoker) {
  std::vector<Card> cards = meld.getAllCards();
  return cardCount(Rummy(cutJoker).getAllSequences(cards)) == meld.getCardCount();
}

bool PlayerRules::isSequence(const Meld& meld, const CutJoker& cutJoker) {
  const int n = meld.getCardCount();
  const Rummy rummy(cutJoker);
  std::vector<Card> sorted = meld.getAllCards();
  sortBy(sorted, RankSorter{});

  std::vector<Card> work = meld.getAllCards();
  std::vector<Card> jokers = rummy.getJokers(work);
  int placed = cardCount(rummy.getSequenceMelds(work));
  if (!jokers.empty() && n == placed + static_cast<int>(jokers.size())) return true;

  // Jokers take part in the half-run search as the natural cards they are.
  work = sorted;
  placed = cardCount(rummy.getHalfSequences(work));
  jokers = rummy.getJokers(work);
  if (!jokers.empty() && n == placed + static_cast<int>(jokers.size())) return true;

  work = sorted;
  jokers = rummy.getJokers(work);
  placed = cardCount(rummy.getHalfSequences(work));
  if (!jokers.empty() && n == placed + static_cast<int>(jokers.size())) return true;

  jokers = rummy.getJokers(sorted);
  if (sorted.size() < 2) return false;
  return isValidRankSequenceWithJokers(sorted, jokers, n) ||
         isValidValueSequenceWithJokers(sorted, jokers, n);
}

bool PlayerRules::isValidRankSequenceWithJokers(const std::vector<Card>& cards,
                                                const std::vector<Card>& jokers, int n) {
  std::vector<Card> ordered = cards;
  sortBy(ordered, RankSorter{});
  return fitsWithJokers(ordered, jokers, n, [](const Card& c) { return c.mRank; });
}

bool PlayerRules::isValidValueSequenceWithJokers(const std::vector<Card>& cards,
                                                 const std::vector<Card>& jokers, int n) {
  std::vector<Card> ordered = cards;
  sortBy(ordered, ValueSorter{});
  return fitsWithJokers(ordered, jokers, n, [](const Card& c) { return c.mFaceValue; });
}

bool PlayerRules::isShow(const std::vector<Meld>& melds, const CutJoker& cutJoker) {
  int total = 0;
  int sequences = 0;
  bool pureSeen = false;
  bool longMeldSeen = false;
  for (const Meld& meld : melds) {
    // The first group that is not valid ends the count.
    if (!isValidState(isValidMeldGroup(meld, cutJoker))) break;
    total += meld.getCardCount();
    if (isPureSequence(meld, cutJoker)) {
      pureSeen = true;
      sequences += meld.getCardCount() >= 6 ? 2 : 1;
    } else if (isSequence(meld, cutJoker)) {
      sequences += 1;
    }
    if (meld.getCardCount() >= 4) longMeldSeen = true;
  }
  return sequences >= 2 && pureSeen && longMeldSeen && total > 12;
}

bool PlayerRules::isShowCorrect(std::vector<Card> cards, const CutJoker& cutJoker) {
  return isShow(Rummy(cutJoker).getMelds(cards), cutJoker);
}

int PlayerRules::getMeldSum(const Meld& meld, const CutJoker& cutJoker) {
  int sum = 0;
  for (const Card& card : meld.getAllCards()) {
    if (!cutJoker.isJoker(card)) sum += card.mValue;
  }
  return sum;
}

int PlayerRules::getLosingPoints(const std::vector<Meld>& melds, const CutJoker& cutJoker) {
  constexpr int FULL_COUNT = 80;
  bool pureSeen = false;
  int sequences = 0;
  int points = 0;
  for (const Meld& meld : melds) {
    if (isPureSequence(meld, cutJoker)) {
      pureSeen = true;
      sequences += meld.getCardCount() >= 6 ? 2 : 1;
    } else if (isSequence(meld, cutJoker)) {
      sequences += 1;
    }
    if (!isValidState(isValidMeldGroup(meld, cutJoker))) points += getMeldSum(meld, cutJoker);
  }
  if (!pureSeen) return FULL_COUNT;
  if (sequences >= 2) return points;
  return std::min(points, FULL_COUNT);
}

bool PlayerRules::isDiscardCardUseful(const std::vector<Card>& hand, const Card& openCard,
                                      const CutJoker& cutJoker) {
  if (cutJoker.isJoker(openCard)) return false;
  if (ifExists(hand, openCard)) return false;
  std::vector<Card> cards = hand;
  cards.push_back(openCard);
  sortBy(cards, ValueSorter{});
  const Rummy rummy(cutJoker);
  rummy.getAllSequences(cards);
  rummy.getSets(cards);
  return std::find(cards.begin(), cards.end(), openCard) == cards.end();
}

std::optional<Card> PlayerRules::getDiscardCard(const std::vector<Card>& hand, const CutJoker& cutJoker) {
  if (hand.empty()) return std::nullopt;
  const Rummy rummy(cutJoker);
  std::vector<Card> leftover = hand;
  std::vector<Meld> melds = rummy.getMelds(leftover);
  // The leftover ends with unused jokers, before them the lowest suit present.
  if (!leftover.empty()) return leftover.back();

  std::vector<Card> cards = hand;
  std::vector<Meld> setMelds = rummy.getSetMelds(cards);
  if (!setMelds.empty() && setMelds.front().getCardCount() > 0) return setMelds.front().getAllCards().front();

  // Every card is in a group of 3 or more and there is no set to break: a seat must still discard, or
  // the turn would never pass. Break the last group the analyser made (the weakest kind comes last).
  for (auto meld = melds.rbegin(); meld != melds.rend(); ++meld) {
    if (meld->getCardCount() > 0) return meld->getAllCards().back();
  }
  return hand.back();
}

bool PlayerRules::ifExists(const std::vector<Card>& hand, const Card& card) {
  return std::any_of(hand.begin(), hand.end(), [&](const Card& held) {
    return held.mFaceValue == card.mFaceValue && held.mSymbol == card.mSymbol;
  });
}

}  // namespace rummy

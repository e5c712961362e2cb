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
  if (n == 0) return false;
  std::vector<Card> plain;
  std::vector<Card> printed;
  std::vector<Card> wild;
  for (const Card& card : meld.getAllCards()) {
    if (card.isPrintedJoker()) {
      printed.push_back(card);
    } else if (cutJoker.isJoker(card)) {
      wild.push_back(card);
    } else {
      plain.push_back(card);
    }
  }
  // Each wild card may stand as itself or as a joker. Only the strict gap test decides: the natural
  // cards one suit, no rank twice, the jokers enough for every gap, and at least two natural cards (one
  // natural card with jokers is a joker meld). Counting runs and half runs alone took 5 and 6 of hearts,
  // 9 and 10 of spades and a joker for one run. A group of jokers alone stands for any run. (Two packs
  // hold at most eight wild cards; with many more packs the extra ones only count as jokers.)
  constexpr std::size_t MAX_WILD_AS_ITSELF = 12;
  const std::size_t choosable = std::min(wild.size(), MAX_WILD_AS_ITSELF);
  const std::size_t combinations = std::size_t{1} << choosable;
  for (std::size_t asItself = 0; asItself < combinations; ++asItself) {
    std::vector<Card> naturals = plain;
    std::vector<Card> jokers = printed;
    for (std::size_t i = 0; i < wild.size(); ++i)
      (i < choosable && ((asItself >> i) & 1) ? naturals : jokers).push_back(wild[i]);
    if (naturals.empty()) return true;
    if (naturals.size() < 2) continue;
    if (isValidRankSequenceWithJokers(naturals, jokers, n) ||
        isValidValueSequenceWithJokers(naturals, jokers, n))
      return true;
  }
  return false;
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

std::vector<Meld> PlayerRules::getDeclarationMelds(std::vector<Card> hand, const CutJoker& cutJoker) {
  std::vector<Meld> melds = Rummy(cutJoker).getMelds(hand);
  if (!hand.empty()) melds.emplace_back(std::move(hand));
  return melds;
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

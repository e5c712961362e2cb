#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Card.h"
#include "CutJoker.h"
#include "Meld.h"
#include "PlayerRules.h"
#include "Rummy.h"

namespace rummy {

// A card object's rules value. The rules' own seat holds plain cards; the table's seat holds handles
// to its card components and provides an overload of `cardOf` for them, found by argument-dependent
// lookup.
inline const Card& cardOf(const Card& card) {
  return card;
}

// The seat record's rules side: the hand, the groups and melds, the seat's plain fields, the hand
// bookkeeping and the rule checks and computer choices over that hand. `CardObject` is what the hand
// holds: `Card` here, a handle to a card object at the table, whose `Player` adds the scene-side fields
// (network identity, panels, timer, pictures) and destroys its objects before calling `reset`.
//
// The seat owns no analyser between calls: each check makes one with the round's cut joker, which the
// table passes in, so a seat never sees another round's (or another table's) joker.
template <class CardObject>
class BasicPlayer : public PlayerRules {
 public:
  using PlayerRules::getDiscardCard;
  using PlayerRules::getLosingPoints;
  using PlayerRules::ifExists;
  using PlayerRules::isDiscardCardUseful;
  using PlayerRules::isShowCorrect;

  std::vector<CardObject> mCards;
  bool mIsTurn = false;
  int mID = 0;
  bool mIsAI = true;
  bool mIsCardTaken = false;
  std::vector<CardObject> mGroupedCards;
  std::vector<Meld> mPlayerMelds;
  std::string mName;
  std::string mAvatarUrl;
  std::int64_t mChips = 0;
  int mSeatID = 0;
  int mRoundPoints = 0;
  bool mDeclared = false;
  int mProfPicId = 0;
  bool mDropped = false;

  // Empties every meld's card list, then the hand, the groups and the melds; nothing else changes.
  void reset() {
    for (Meld& meld : mPlayerMelds) meld.clear();
    mCards.clear();
    mGroupedCards.clear();
    mPlayerMelds.clear();
  }

  void addCard(const CardObject& object) { mCards.push_back(object); }

  // Takes an object out of the hand: out of `mCards` if it is there, else out of `mGroupedCards`.
  void discardCard(const CardObject& object) {
    if (eraseFirst(mCards, object)) return;
    eraseFirst(mGroupedCards, object);
  }

  static std::vector<Card> getCards(const std::vector<CardObject>& objects) {
    std::vector<Card> cards;
    cards.reserve(objects.size());
    for (const CardObject& object : objects) cards.push_back(cardOf(object));
    return cards;
  }
  std::vector<Card> getCards() const { return getCards(mCards); }

  // The first object of the hand that is this card (suit, face value and pack), or nothing.
  std::optional<CardObject> getCardObject(const Card& card) const {
    for (const CardObject& object : mCards) {
      if (cardOf(object) == card) return object;
    }
    return std::nullopt;
  }
  std::vector<std::optional<CardObject>> getCardObjects(const std::vector<Card>& cards) const {
    std::vector<std::optional<CardObject>> objects;
    objects.reserve(cards.size());
    for (const Card& card : cards) objects.push_back(getCardObject(card));
    return objects;
  }
  std::vector<std::optional<CardObject>> getCardObjects(const Meld& meld) const {
    return getCardObjects(meld.getAllCards());
  }
  std::vector<std::optional<CardObject>> getCardObjects(const std::vector<Meld>& melds) const {
    std::vector<std::optional<CardObject>> objects;
    for (const Meld& meld : melds) {
      std::vector<std::optional<CardObject>> ofMeld = getCardObjects(meld);
      objects.insert(objects.end(), ofMeld.begin(), ofMeld.end());
    }
    return objects;
  }

  static bool isJoker(const Card& card, const CutJoker& cutJoker) { return card.isJoker(cutJoker); }

  // Lays the hand out in the analyser's order: melds first, then the other cards, then unused jokers.
  void sort(const CutJoker& cutJoker) {
    std::vector<Card> cards = getCards();
    Rummy(cutJoker).sort(cards);
    std::vector<CardObject> pool = std::move(mCards);
    mCards.clear();
    for (const Card& card : cards) {
      auto found =
          std::find_if(pool.begin(), pool.end(), [&](const CardObject& o) { return cardOf(o) == card; });
      if (found == pool.end()) continue;
      mCards.push_back(*found);
      pool.erase(found);
    }
    // Nothing may fall out of the hand, whatever the analyser did.
    mCards.insert(mCards.end(), pool.begin(), pool.end());
  }

  std::vector<Meld> getAllMelds(const CutJoker& cutJoker) const {
    std::vector<Card> cards = getCards();
    return Rummy(cutJoker).getMelds(cards);
  }

  bool isShowCorrect(const CutJoker& cutJoker) const { return isShowCorrect(getCards(), cutJoker); }

  int getLosingPoints(const CutJoker& cutJoker) const { return getLosingPoints(mPlayerMelds, cutJoker); }

  bool isDiscardCardUseful(const Card& openCard, const CutJoker& cutJoker) const {
    return isDiscardCardUseful(getCards(), openCard, cutJoker);
  }

  std::optional<CardObject> getDiscardCard(const CutJoker& cutJoker) const {
    std::optional<Card> card = getDiscardCard(getCards(), cutJoker);
    if (!card) return std::nullopt;
    return getCardObject(*card);
  }

  bool ifExists(const Card& card) const { return ifExists(getCards(), card); }

 private:
  static bool eraseFirst(std::vector<CardObject>& list, const CardObject& object) {
    auto found = std::find(list.begin(), list.end(), object);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
  }
};

// A seat with plain cards: the command-line tool, the benchmarks and the tests use it.
using Player = BasicPlayer<Card>;

}  // namespace rummy

#pragma once

#include <optional>
#include <vector>

#include "Card.h"
#include "CutJoker.h"
#include "Meld.h"
#include "MeldState.h"

namespace rummy {

// The rule checks a seat carries (what a group is, whether a declaration is valid, what a hand loses)
// and the computer player's choices, over plain card lists. They work on copies: none changes the melds
// or cards it is given. Every check that looks for jokers takes the round's cut joker.
class PlayerRules {
 public:
  // Points lost by a wrong first show, by a seat put out of the round, by a hand without a pure sequence,
  // and at most by a hand with one sequence.
  static constexpr int FULL_COUNT = 80;

  static MeldState isValidMeldGroup(const Meld& meld, const CutJoker& cutJoker);
  // The group's cards are all covered by natural runs (two separate runs of one suit count too).
  static bool isPureSequence(const Meld& meld, const CutJoker& cutJoker);
  // The group is a run once jokers fill its gaps: its natural cards are of one suit, no rank twice, and
  // the jokers are enough for every gap. A group of jokers only is a run too.
  static bool isSequence(const Meld& meld, const CutJoker& cutJoker);
  // Gap tests over natural cards of one suit: rank reads the ace as 14, value as 1.
  static bool isValidRankSequenceWithJokers(const std::vector<Card>& cards, const std::vector<Card>& jokers,
                                            int n);
  static bool isValidValueSequenceWithJokers(const std::vector<Card>& cards, const std::vector<Card>& jokers,
                                             int n);
  static bool isShow(const std::vector<Meld>& melds, const CutJoker& cutJoker);
  // Whether the analyser's melds of these cards form a valid declaration.
  static bool isShowCorrect(std::vector<Card> cards, const CutJoker& cutJoker);
  static int getMeldSum(const Meld& meld, const CutJoker& cutJoker);
  static int getLosingPoints(const std::vector<Meld>& melds, const CutJoker& cutJoker);

  // Whether a computer seat with this hand takes the open card: only when it completes a natural run or
  // set, never a joker, never a second copy of a card already held.
  static bool isDiscardCardUseful(const std::vector<Card>& hand, const Card& openCard,
                                  const CutJoker& cutJoker);
  // What a computer seat declares: the analyser's melds of the hand, then the cards in none of them as one
  // more meld, so the melds hold the whole hand.
  static std::vector<Meld> getDeclarationMelds(std::vector<Card> hand, const CutJoker& cutJoker);
  // The card a computer seat discards; nothing only for an empty hand.
  static std::optional<Card> getDiscardCard(const std::vector<Card>& hand, const CutJoker& cutJoker);
  // The hand holds a card with the same face value and suit (any pack).
  static bool ifExists(const std::vector<Card>& hand, const Card& card);
};

}  // namespace rummy

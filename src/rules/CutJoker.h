#pragma once

namespace rummy {

class Card;

// The round's cut joker as the wild-card test sees it. The round model keeps one per round and hands it
// to every rule that looks for jokers, so two tables in one process never share a joker and a seat never
// holds a stale one. Before the cut only printed jokers are wild.
class CutJoker {
 public:
  CutJoker() = default;

  // The cut card's face value makes every card of that face value wild; a cut printed joker makes the
  // twos wild.
  static CutJoker fromCard(const Card& cutCard);
  static CutJoker fromFaceValue(int faceValue);

  bool isJoker(const Card& card) const;
  bool hasCut() const { return mFaceValue != NO_CUT; }
  int faceValue() const { return mFaceValue; }

 private:
  static constexpr int NO_CUT = -1000;
  int mFaceValue = NO_CUT;
};

}  // namespace rummy

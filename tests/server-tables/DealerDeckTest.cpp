#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "rules/CardNotation.h"
#include "tables/DealerDeck.h"

namespace rummy::tables {
namespace {

TEST(DealerDeck, BothPacksInAFreshOrderWithAFreshSalt) {
  const DealerDeck a = DealerDeck::shuffled(), b = DealerDeck::shuffled();
  ASSERT_EQ(a.deck.size(), 106u);
  std::set<std::string> codes;
  for (const Card& card : a.deck) codes.insert(toNotation(card));
  EXPECT_EQ(codes.size(), 106u) << "a card twice";
  EXPECT_TRUE(std::is_permutation(a.deck.begin(), a.deck.end(), b.deck.begin(), b.deck.end()));
  // Two shuffles of 106 cards agree by chance with a probability far below one in a billion.
  EXPECT_NE(a.deck, b.deck);
  EXPECT_EQ(a.salt.size(), 64u);
  EXPECT_EQ(a.salt.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a.salt, b.salt);
}

TEST(DealerDeck, EveryCardReachesTheTopAlike) {
  // 2,120 shuffles: each of the 106 cards is expected 20 times on top; a shuffle that favoured some
  // positions would leave cards far off.
  std::map<std::string, int> tops;
  for (int i = 0; i < 2120; ++i) ++tops[toNotation(DealerDeck::shuffled().deck.front())];
  EXPECT_GT(tops.size(), 95u);
  for (const auto& [card, count] : tops) EXPECT_LT(count, 50) << card;
}

}  // namespace
}  // namespace rummy::tables

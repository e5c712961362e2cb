/*
 * Turns the discard pile under the open card into a new closed deck in a repeatable random order.
 * The cards become codes, a generator seeded from the dealt order and the refill number shuffles
 * them, and the codes are looked up again as cards. No state is kept between calls.
 */
#include "round/ClosedDeckRefill.h"

#include <random>
#include <unordered_map>
#include <utility>

namespace rummy::round {

std::uint32_t ClosedDeckRefill::seedFor(const std::vector<std::string>& roundOrder, int refillIndex) {
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  for (const std::string& code : roundOrder) {
    for (char c : code) mix(static_cast<unsigned char>(c));
    // Marks where a code ends; without it the lists AB, C and A, BC would hash alike.
    mix('|');
  }
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>((refillIndex >> shift) & 0xff));
  return hash;
}

std::vector<std::string> ClosedDeckRefill::shuffledPile(std::vector<std::string> pileCodes,
                                                        const std::vector<std::string>& roundOrder,
                                                        int refillIndex) {
  std::mt19937 random(seedFor(roundOrder, refillIndex));
  // Uniform draw in [0, bound) by rejection, so the result depends on the generator's output only.
  auto below = [&random](std::uint32_t bound) {
    // The largest multiple of `bound` up to 4294967295: for 10 it is 4294967290, so the six values
    // from there up are drawn again and no remainder is favoured.
    const std::uint32_t limit = std::uint32_t(0xffffffffu) - std::uint32_t(0xffffffffu) % bound;
    std::uint32_t value = random();
    while (value >= limit) value = random();
    return value % bound;
  };
  for (std::size_t i = pileCodes.size(); i > 1; --i) {
    std::size_t j = below(static_cast<std::uint32_t>(i));
    std::swap(pileCodes[i - 1], pileCodes[j]);
  }
  return pileCodes;
}

std::vector<Card> ClosedDeckRefill::refill(const std::vector<Card>& openPile,
                                           const std::vector<std::string>& roundOrder, int refillIndex) {
  std::vector<std::string> codes;
  std::unordered_map<std::string, Card> byCode;
  // Written as `i + 1 < size` because `size() - 1` would wrap round on an empty pile.
  for (std::size_t i = 0; i + 1 < openPile.size(); ++i) {
    codes.push_back(openPile[i].toCode());
    byCode.emplace(codes.back(), openPile[i]);
  }
  const std::vector<std::string> order = shuffledPile(std::move(codes), roundOrder, refillIndex);
  // The first of the new order is the new top card, so it goes onto the deck last.
  std::vector<Card> cards;
  for (auto code = order.rbegin(); code != order.rend(); ++code) cards.push_back(byCode.at(*code));
  return cards;
}

}  // namespace rummy::round

/*
 * Builds a table's deck and commitment salt from the kernel's random source. Cards are made from
 * the codes of both packs, shuffled by swapping from the end down, and joined by a salt of 32
 * random bytes in hex.
 */
#include "tables/DealerDeck.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "rules/Deck.h"

namespace rummy::tables {

namespace {

// The kernel may return fewer bytes than asked, so the loop goes on until the buffer is full.
void randomBytes(void* buffer, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t got = ::getrandom(bytes, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Without the kernel's randomness no table may be dealt.
      throw std::runtime_error("getrandom failed");
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
}

// Uniform in [0, bound), by rejection: no residue favours the low values.
std::uint32_t below(std::uint32_t bound) {
  // A multiple of the bound: for 10 it is 4294967290, so the six values from there up are drawn
  // again.
  const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  std::uint32_t value = 0;
  do randomBytes(&value, sizeof value);
  while (value >= limit);
  return value % bound;
}

}  // namespace

DealerDeck DealerDeck::shuffled() {
  Deck packs;
  packs.createDeck();
  DealerDeck dealt;
  for (const std::string& code : packs.mDeck) dealt.deck.push_back(*Card::fromCode(code));
  for (std::size_t i = dealt.deck.size() - 1; i > 0; --i)
    std::swap(dealt.deck[i], dealt.deck[below(static_cast<std::uint32_t>(i + 1))]);
  std::array<std::uint8_t, 32> salt{};
  randomBytes(salt.data(), salt.size());
  static constexpr char DIGITS[] = "0123456789abcdef";
  for (const std::uint8_t byte : salt) {
    dealt.salt += DIGITS[byte >> 4];
    dealt.salt += DIGITS[byte & 0xf];
  }
  return dealt;
}

}  // namespace rummy::tables

#pragma once
// SHA-256 (FIPS 180-4), written out so that every build of the game, the browser's included, checks a
// table's deck commitment the same way without a crypto library.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rummy::fairness {

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  void update(std::string_view bytes);
  Digest finish();

  // The digest of `bytes` as 64 lower-case hex digits.
  static std::string hexOf(std::string_view bytes);

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> mState{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<std::uint8_t, 64> mBlock{};
  std::size_t mBlockUsed = 0;
  std::uint64_t mLength = 0;
};

}  // namespace rummy::fairness

/*
 * Checks the SHA-256 code against known digests, and checks that feeding a text in two pieces
 * gives the same digest as feeding it whole.
 */
#include <gtest/gtest.h>

#include "fairness/Sha256.h"

namespace rummy::fairness {
namespace {

TEST(Sha256, PublishedVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const std::vector<Case> cases{
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the padding needs a second block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha256::hexOf(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(Sha256, UpdatesInPiecesGiveTheWholeDigest) {
  const std::string text(200, 'x');
  // The cuts sit around the 64-byte block: 55 is the longest tail whose padding (one byte and an
  // eight-byte length) still fits, and 0 makes the first piece empty.
  for (std::size_t cut : {0u, 1u, 55u, 63u, 64u, 65u, 199u}) {
    Sha256 whole, pieces;
    whole.update(text);
    pieces.update(std::string_view(text).substr(0, cut));
    pieces.update(std::string_view(text).substr(cut));
    EXPECT_EQ(whole.finish(), pieces.finish()) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace rummy::fairness

/*
 * Checks that painted pictures survive a trip to disk and that a file which cannot be trusted is
 * painted again rather than shown. The first two tests drive the cache directly, on one thread and
 * then on eight; the last goes through a texture, which fills and reads the cache by itself. The
 * open folder is state shared by the whole process, so each test opens it on its own temporary
 * folder before any store or load and closes it at the end.
 */
#include "art/ArtCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "../platform-services/TempFolder.h"
#include "art/ArtCatalogue.h"
#include "art/ArtTextures.h"

using namespace rummy::art;
namespace fs = std::filesystem;

namespace {

// Fills width x height RGBA pixels with bytes that step by 7 and wrap at 256: 3, 10, 17 and so on,
// with byte 36 at 255 and byte 37 at 6. Neighbouring bytes differ, so shifted data does not
// compare equal.
std::vector<std::uint8_t> pattern(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return rgba;
}

void rewrite(const fs::path& file, const std::function<void(std::string&)>& change) {
  std::string bytes;
  {
    // The inner block closes the reader before the same file is truncated for writing below.
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  change(bytes);
  // The unnamed stream is flushed and closed at the end of this statement, so a load right after
  // it sees the changed bytes.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(ArtCache, KeptPixelsComeBackAndADamagedCutOrResizedFileIsNotUsed) {
  rummy::platform::testing::TempFolder temp;
  fs::create_directories(temp.path() / "art-0000000000000000");
  fs::create_directories(temp.path() / "other");
  ASSERT_TRUE(ArtCache::open(temp.path()));
  EXPECT_FALSE(fs::exists(temp.path() / "art-0000000000000000")) << "another version's pictures go";
  EXPECT_TRUE(fs::exists(temp.path() / "other")) << "what is not the cache's stays";

  const auto pixels = pattern(5, 3);
  EXPECT_FALSE(ArtCache::load("coin", 5, 3).has_value());
  ArtCache::store("coin", 5, 3, pixels);
  EXPECT_EQ(ArtCache::load("coin", 5, 3), pixels);
  // 5 x 3 and 3 x 5 both take 60 bytes, so the length of the pixel data alone could not tell them
  // apart.
  EXPECT_FALSE(ArtCache::load("coin", 3, 5).has_value()) << "another size is another picture";
  for (const fs::directory_entry& e : fs::directory_iterator(ArtCache::versionFolder()))
    EXPECT_EQ(e.path().filename(), "coin.rgba") << "no temp file is left";

  const fs::path file = ArtCache::versionFolder() / "coin.rgba";
  // The first damage flips one bit and keeps the length, so only a check of the content can notice
  // it; the next two change the length alone.
  const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
      {"a pixel changed", [](std::string& b) { b[b.size() - 2] ^= 1; }},
      {"cut short", [](std::string& b) { b.resize(b.size() - 4); }},
      {"bytes after the pixels", [](std::string& b) { b += "xxxx"; }},
      {"not a picture file", [](std::string& b) { b[0] = 'X'; }},
      {"empty", [](std::string& b) { b.clear(); }},
  };
  for (const auto& [what, damage] : damages) {
    // A fresh store before each damage keeps the damages from adding up, and shows that a store
    // replaces a file already spoilt.
    ArtCache::store("coin", 5, 3, pixels);
    rewrite(file, damage);
    EXPECT_FALSE(ArtCache::load("coin", 5, 3).has_value()) << what;
  }
  // Names that are not catalogue names never become paths.
  ArtCache::store("../escape", 5, 3, pixels);
  EXPECT_FALSE(fs::exists(temp.path() / "escape.rgba"));
  EXPECT_FALSE(ArtCache::load("../escape", 5, 3).has_value());
  ArtCache::close();
  EXPECT_FALSE(ArtCache::load("coin", 5, 3).has_value()) << "a closed cache reads nothing";
  EXPECT_FALSE(ArtCache::open("/proc/no-such-place"));
}

TEST(ArtCache, PicturesKeptAndReadOnSeveralThreadsAtOnceAllComeBackWhole) {
  rummy::platform::testing::TempFolder temp;
  ASSERT_TRUE(ArtCache::open(temp.path()));
  constexpr int PICTURES = 8;
  // Each picture has its own size, from 40 x 30 for 0 to 47 x 44 for 7, so one thread's picture
  // returned to another would not match.
  auto pictureOf = [](int i) { return pattern(40 + i, 30 + 2 * i); };
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < PICTURES; ++i)
    threads.emplace_back([&, i] {
      const std::string name = "picture_" + std::to_string(i);
      const auto pixels = pictureOf(i);
      for (int round = 0; round < 10; ++round) {
        ArtCache::store(name, 40 + i, 30 + 2 * i, pixels);
        if (ArtCache::load(name, 40 + i, 30 + 2 * i) != pixels) ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int i = 0; i < PICTURES; ++i)
    EXPECT_EQ(ArtCache::load("picture_" + std::to_string(i), 40 + i, 30 + 2 * i), pictureOf(i)) << i;
  ArtCache::close();
}

TEST(ArtCache, ATexturePaintsOnceKeepsThePictureAndPaintsAgainOverADamagedFile) {
  rummy::platform::testing::TempFolder temp;
  ASSERT_TRUE(ArtCache::open(temp.path()));
  const std::string name(TablePictures::HINT_BUBBLE);
  const auto painted = paintPicture(name)->pixels();
  const auto texture = ArtTextures::sprite(name).texture;
  const fs::path file = ArtCache::versionFolder() / (name + ".rgba");
  EXPECT_FALSE(fs::exists(file)) << "nothing is painted before the pixels are needed";
  EXPECT_EQ(texture.data()->pixels(), painted);
  EXPECT_EQ(ArtCache::load(name, texture.width(), texture.height()), painted) << "kept for the next run";

  // Given back and asked for again: read from the cache, or painted over a damaged file.
  texture.data()->releasePixels();
  EXPECT_EQ(texture.data()->pixels(), painted);
  texture.data()->releasePixels();
  // Flips four bits of one byte and leaves the length as it was. The next pixels() call must
  // refuse the file and paint again, which also writes a good copy back.
  rewrite(file, [](std::string& b) { b[100] ^= 0x55; });
  EXPECT_EQ(texture.data()->pixels(), painted);
  EXPECT_EQ(ArtCache::load(name, texture.width(), texture.height()), painted) << "the file is mended";
  ArtCache::close();
}

#pragma once
// Pixels written straight into a software texture: ARGB8888 words (alpha in the top byte, SDL's packed
// order, the one its blitters have fast paths for), `pitch` bytes a row. Writers also note which rows hold
// no transparency, so those can be copied without blending.

#include <cstddef>
#include <cstdint>

namespace rummy::platform {

struct ArgbTarget {
  std::uint8_t* pixels = nullptr;
  int pitch = 0;  // bytes
  std::uint32_t* row(int y) const {
    return reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t{y} * pitch);
  }
};

constexpr std::uint32_t packArgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return a << 24 | r << 16 | g << 8 | b;
}

// Rows [begin, end) hold no transparency.
struct OpaqueRows {
  int begin = 0, end = 0;
};

// Told row by row, top to bottom, whether each is opaque; keeps the longest band of opaque rows.
class OpaqueRowFinder {
 public:
  void add(bool opaque) {
    if (opaque) {
      if (mRunLength++ == 0) mRunBegin = mRow;
      if (mRunLength > mBest.end - mBest.begin) mBest = {mRunBegin, mRunBegin + mRunLength};
    } else {
      mRunLength = 0;
    }
    ++mRow;
  }
  OpaqueRows best() const { return mBest; }

 private:
  int mRow = 0, mRunBegin = 0, mRunLength = 0;
  OpaqueRows mBest;
};

// Copies an RGBA picture (`pitch` bytes a row) into the target.
OpaqueRows copyRgbaToArgb(const std::uint8_t* rgba, int width, int height, int pitch, ArgbTarget target);

}  // namespace rummy::platform

/*
 * Computes the visible rectangle of a scaled picture without making the rest. scaleSprite first
 * finds, for each output column and row, which source pixels it draws on: a span when shrinking, a
 * pair with a weight when growing. It then combines column and row for each output pixel.
 * Positions are worked out in floating point once per column and row, while the sums over pixels
 * are integers. Both ways finish in store, except where growing meets four opaque neighbours and
 * takes a shorter path.
 */
#include "platform/sdl/SpriteScaling.h"

#include <algorithm>
#include <cmath>

namespace rummy::platform {

namespace {

constexpr int WEIGHT_BITS = 8;  // bilinear weights in 1/256
constexpr int ONE = 1 << WEIGHT_BITS;

// Colour from sums of colour x alpha x weight and alpha x weight, rounded; alpha from its sum and the
// total weight.
void store(std::uint8_t* out, std::uint64_t r, std::uint64_t g, std::uint64_t b, std::uint64_t a,
           std::uint64_t weight) {
  // Dividing by the alpha sum undoes the weighting. Averaging red 200 at alpha 255 with a clear
  // pixel gives r = 51000 and a = 255, so red stays 200 while alpha becomes (255 + 1) / 2 = 128.
  // With no alpha at all, the colour bytes keep the zeros the output was created with.
  if (a > 0) {
    out[0] = static_cast<std::uint8_t>((r + a / 2) / a);
    out[1] = static_cast<std::uint8_t>((g + a / 2) / a);
    out[2] = static_cast<std::uint8_t>((b + a / 2) / a);
  }
  out[3] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (a + weight / 2) / weight));
}

// For each output index in [from, from + count) along one axis the source span [first, last) that it
// averages.
struct Span {
  int first, last;
};
std::vector<Span> spans(int origin, int sourceLength, int length, int from, int count) {
  std::vector<Span> out(static_cast<std::size_t>(count));
  const float factor = static_cast<float>(sourceLength) / static_cast<float>(length);
  for (int i = from; i < from + count; ++i) {
    int first = origin + static_cast<int>(static_cast<float>(i) * factor);
    // The same expression as the next index's first, so when shrinking the spans meet without gaps
    // or overlap: 5 source pixels onto 2 give [0, 2) and [2, 5).
    int last = origin + static_cast<int>(static_cast<float>(i + 1) * factor);
    // At least one pixel each, which matters when this axis grows while the other shrinks: an
    // empty span would make store divide by zero. The upper bound catches float rounding past the
    // region.
    last = std::clamp(std::max(last, first + 1), 1, origin + sourceLength);
    out[static_cast<std::size_t>(i - from)] = {first, last};
  }
  return out;
}

// For each output index in [from, from + count) the two source indices that it blends and the second
// one's weight.
struct Taps {
  int first, second, weight;
};
std::vector<Taps> taps(int origin, int sourceLength, int length, int from, int count) {
  std::vector<Taps> out(static_cast<std::size_t>(count));
  const float factor = static_cast<float>(sourceLength) / static_cast<float>(length);
  for (int i = from; i < from + count; ++i) {
    // Maps pixel centres onto pixel centres. With 2 source pixels onto 4, index 1 gives u = 0.25:
    // sources 0 and 1, the second weighing 64 of 256. Index 0 gives u = -0.25, and both sources
    // clamp to the edge pixel.
    float u = (static_cast<float>(i) + 0.5f) * factor - 0.5f;
    int whole = static_cast<int>(std::floor(u));
    int weight = static_cast<int>(std::lround((u - static_cast<float>(whole)) * ONE));
    out[static_cast<std::size_t>(i - from)] = {origin + std::clamp(whole, 0, sourceLength - 1),
                                               origin + std::clamp(whole + 1, 0, sourceLength - 1), weight};
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> scaleSprite(const std::vector<std::uint8_t>& source, int sourceWidth,
                                      PixelRegion region, int width, int height, PixelRegion visible) {
  // One shrinking axis is enough to average along both. An unchanged size goes the growing way,
  // where each weight is 0 and pixels are not blended.
  const bool shrinking = region.width > width || region.height > height;
  const int outWidth = visible.width, outHeight = visible.height;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) * outHeight * 4);
  auto pixel = [&](int x, int y) { return &source[(static_cast<std::size_t>(y) * sourceWidth + x) * 4]; };
  if (shrinking) {
    // Shrinking (along either axis): the mean of the pixels under each output pixel.
    const std::vector<Span> columns = spans(region.x, region.width, width, visible.x, outWidth);
    const std::vector<Span> rows = spans(region.y, region.height, height, visible.y, outHeight);
    for (int y = 0; y < outHeight; ++y) {
      const Span row = rows[static_cast<std::size_t>(y)];
      for (int x = 0; x < outWidth; ++x) {
        const Span column = columns[static_cast<std::size_t>(x)];
        std::uint64_t r = 0, g = 0, b = 0, a = 0;
        for (int yy = row.first; yy < row.last; ++yy) {
          const std::uint8_t* p = pixel(column.first, yy);
          for (int xx = column.first; xx < column.last; ++xx, p += 4) {
            const std::uint32_t alpha = p[3];
            r += p[0] * alpha, g += p[1] * alpha, b += p[2] * alpha, a += alpha;
          }
        }
        const auto count = static_cast<std::uint64_t>(row.last - row.first) * (column.last - column.first);
        // The count includes clear pixels, which is what makes edges fade.
        store(&out[(static_cast<std::size_t>(y) * outWidth + x) * 4], r, g, b, a, count);
      }
    }
    return out;
  }
  // Growing: bilinear between the four nearest source pixels.
  const std::vector<Taps> columns = taps(region.x, region.width, width, visible.x, outWidth);
  const std::vector<Taps> rows = taps(region.y, region.height, height, visible.y, outHeight);
  for (int y = 0; y < outHeight; ++y) {
    const Taps row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < outWidth; ++x) {
      const Taps column = columns[static_cast<std::size_t>(x)];
      const std::uint8_t* corners[4] = {pixel(column.first, row.first), pixel(column.second, row.first),
                                        pixel(column.first, row.second), pixel(column.second, row.second)};
      // The four always sum to 65536: for weights 64 and 128 they are 24576, 8192, 24576 and 8192.
      const std::uint32_t weights[4] = {
          static_cast<std::uint32_t>((ONE - column.weight) * (ONE - row.weight)),
          static_cast<std::uint32_t>(column.weight * (ONE - row.weight)),
          static_cast<std::uint32_t>((ONE - column.weight) * row.weight),
          static_cast<std::uint32_t>(column.weight * row.weight)};
      std::uint8_t* o = &out[(static_cast<std::size_t>(y) * outWidth + x) * 4];
      // The bitwise and is 255 only when all four alphas are.
      if ((corners[0][3] & corners[1][3] & corners[2][3] & corners[3][3]) == 255) {
        // Opaque all round (most of a picture): the weights alone, which sum to ONE * ONE.
        for (int channel = 0; channel < 3; ++channel) {
          // Starting at half the divisor makes the shift round to nearest.
          std::uint32_t sum = (ONE * ONE) / 2;
          for (int k = 0; k < 4; ++k) sum += corners[k][channel] * weights[k];
          o[channel] = static_cast<std::uint8_t>(sum >> (2 * WEIGHT_BITS));
        }
        o[3] = 255;
        continue;
      }
      std::uint64_t r = 0, g = 0, b = 0, a = 0;
      for (int k = 0; k < 4; ++k) {
        const std::uint64_t alpha = static_cast<std::uint64_t>(corners[k][3]) * weights[k];
        r += corners[k][0] * alpha, g += corners[k][1] * alpha, b += corners[k][2] * alpha, a += alpha;
      }
      store(o, r, g, b, a, std::uint64_t{ONE} * ONE);
    }
  }
  return out;
}

}  // namespace rummy::platform

#include "platform/sdl/SpriteScaling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace rummy::platform {

namespace {

constexpr int WEIGHT_BITS = 8;  // bilinear weights in 1/256
constexpr std::uint32_t ONE = 1 << WEIGHT_BITS;

// Colour from sums of colour x alpha x weight and alpha x weight, rounded; alpha from its sum and the
// total weight.
std::uint32_t average(std::uint64_t r, std::uint64_t g, std::uint64_t b, std::uint64_t a,
                      std::uint64_t weight) {
  std::uint32_t red = 0, green = 0, blue = 0;
  if (a > 0)
    red = static_cast<std::uint32_t>((r + a / 2) / a), green = static_cast<std::uint32_t>((g + a / 2) / a),
    blue = static_cast<std::uint32_t>((b + a / 2) / a);
  return packArgb(red, green, blue,
                  static_cast<std::uint32_t>(std::min<std::uint64_t>(255, (a + weight / 2) / weight)));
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
  int first, second;
  std::uint32_t weight;
};
std::vector<Taps> taps(int origin, int sourceLength, int length, int from, int count) {
  std::vector<Taps> out(static_cast<std::size_t>(count));
  const float factor = static_cast<float>(sourceLength) / static_cast<float>(length);
  for (int i = from; i < from + count; ++i) {
    float u = (static_cast<float>(i) + 0.5f) * factor - 0.5f;
    int whole = static_cast<int>(std::floor(u));
    auto weight = static_cast<std::uint32_t>(std::lround((u - static_cast<float>(whole)) * ONE));
    out[static_cast<std::size_t>(i - from)] = {origin + std::clamp(whole, 0, sourceLength - 1),
                                               origin + std::clamp(whole + 1, 0, sourceLength - 1), weight};
  }
  return out;
}

// A blended row keeps four lanes a pixel in the byte order of an ARGB8888 word in memory, so blending two
// rows down writes the output's bytes in one plain loop (which compilers turn into vector code).
constexpr bool LITTLE = std::endian::native == std::endian::little;
constexpr std::size_t LANE_B = LITTLE ? 0 : 3, LANE_G = LITTLE ? 1 : 2, LANE_R = LITTLE ? 2 : 1,
                      LANE_A = LITTLE ? 3 : 0;

// out[i] = top[i] x up + bottom[i] x down, rounded, in 1/(ONE x ONE); up + down = ONE.
void blendDown(const std::uint16_t* __restrict top, const std::uint16_t* __restrict bottom,
               std::uint8_t* __restrict out, std::size_t count, std::uint32_t up, std::uint32_t down) {
  for (std::size_t i = 0; i < count; ++i)
    out[i] = static_cast<std::uint8_t>((top[i] * up + bottom[i] * down + ONE * ONE / 2) >> (2 * WEIGHT_BITS));
}

class Scaler {
 public:
  Scaler(const std::vector<std::uint8_t>& source, int sourceWidth)
      : mSource(source), mSourceWidth(sourceWidth) {}

  // Shrinking (along either axis): the mean of the pixels under each output pixel.
  OpaqueRows shrink(PixelRegion region, int width, int height, PixelRegion visible, ArgbTarget out) const {
    const std::vector<Span> columns = spans(region.x, region.width, width, visible.x, visible.width);
    const std::vector<Span> rows = spans(region.y, region.height, height, visible.y, visible.height);
    OpaqueRowFinder opaque;
    for (int y = 0; y < visible.height; ++y) {
      const Span row = rows[static_cast<std::size_t>(y)];
      std::uint32_t* o = out.row(y);
      std::uint32_t alphas = 0xFF000000;
      for (int x = 0; x < visible.width; ++x) {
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
        o[x] = average(r, g, b, a, count);
        alphas &= o[x];
      }
      opaque.add(alphas == 0xFF000000);
    }
    return opaque.best();
  }

  // Growing: bilinear between the four nearest source pixels. Each source row is first blended across
  // (kept while output rows still use it), then output rows blend two of those down; a pixel with any
  // transparency among its four goes the alpha-weighted way.
  OpaqueRows grow(PixelRegion region, int width, int height, PixelRegion visible, ArgbTarget out) const {
    const std::vector<Taps> columns = taps(region.x, region.width, width, visible.x, visible.width);
    const std::vector<Taps> rows = taps(region.y, region.height, height, visible.y, visible.height);
    BlendedRow top(visible.width), bottom(visible.width);
    OpaqueRowFinder opaque;
    for (int y = 0; y < visible.height; ++y) {
      const Taps row = rows[static_cast<std::size_t>(y)];
      if (top.sourceRow != row.first) {
        if (bottom.sourceRow == row.first)
          std::swap(top, bottom);
        else
          blendAcross(row.first, columns, top);
      }
      if (bottom.sourceRow != row.second) blendAcross(row.second, columns, bottom);
      const std::uint32_t down = row.weight, up = ONE - down;
      std::uint32_t* o = out.row(y);
      if (top.allOpaque && bottom.allOpaque) {
        // Opaque all along (the backdrop): the weights alone, which sum to ONE * ONE; the alpha lanes
        // come out 255.
        blendDown(top.lanes.data(), bottom.lanes.data(), reinterpret_cast<std::uint8_t*>(o), top.lanes.size(),
                  up, down);
        opaque.add(true);
        continue;
      }
      bool rowOpaque = true;
      for (int x = 0; x < visible.width; ++x) {
        const auto i = static_cast<std::size_t>(x);
        if (top.opaque[i] & bottom.opaque[i]) {
          // Opaque all round: as above.
          auto channel = [&](std::size_t lane) {
            return (top.lanes[i * 4 + lane] * up + bottom.lanes[i * 4 + lane] * down + ONE * ONE / 2) >>
                   (2 * WEIGHT_BITS);
          };
          o[x] = packArgb(channel(LANE_R), channel(LANE_G), channel(LANE_B), 255);
        } else {
          o[x] = blendWeighted(columns[i], row);
          rowOpaque = rowOpaque && (o[x] >> 24) == 255;
        }
      }
      opaque.add(rowOpaque);
    }
    return opaque.best();
  }

 private:
  // A source row blended across to the output's columns: colour x weight sums where both pixels are opaque.
  struct BlendedRow {
    explicit BlendedRow(int width)
        : lanes(static_cast<std::size_t>(width) * 4), opaque(static_cast<std::size_t>(width)) {}
    int sourceRow = -1;
    std::vector<std::uint16_t> lanes;
    std::vector<std::uint8_t> opaque;
    bool allOpaque = false;
  };

  const std::uint8_t* pixel(int x, int y) const {
    return &mSource[(static_cast<std::size_t>(y) * mSourceWidth + x) * 4];
  }

  void blendAcross(int sourceRow, const std::vector<Taps>& columns, BlendedRow& into) const {
    into.sourceRow = sourceRow;
    const std::uint8_t* line = pixel(0, sourceRow);
    std::uint8_t alphas = 255;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::uint8_t *left = line + columns[i].first * 4, *right = line + columns[i].second * 4;
      const std::uint32_t w = columns[i].weight, v = ONE - w;
      const std::uint8_t both = left[3] & right[3];
      into.opaque[i] = both == 255;
      alphas &= both;
      std::uint16_t* lane = &into.lanes[i * 4];
      lane[LANE_R] = static_cast<std::uint16_t>(left[0] * v + right[0] * w);
      lane[LANE_G] = static_cast<std::uint16_t>(left[1] * v + right[1] * w);
      lane[LANE_B] = static_cast<std::uint16_t>(left[2] * v + right[2] * w);
      lane[LANE_A] = 255 * ONE;
    }
    into.allOpaque = alphas == 255;
  }

  std::uint32_t blendWeighted(Taps column, Taps row) const {
    const std::uint8_t* corners[4] = {pixel(column.first, row.first), pixel(column.second, row.first),
                                      pixel(column.first, row.second), pixel(column.second, row.second)};
    const std::uint32_t weights[4] = {(ONE - column.weight) * (ONE - row.weight),
                                      column.weight * (ONE - row.weight), (ONE - column.weight) * row.weight,
                                      column.weight * row.weight};
    std::uint64_t r = 0, g = 0, b = 0, a = 0;
    for (int k = 0; k < 4; ++k) {
      const std::uint64_t alpha = static_cast<std::uint64_t>(corners[k][3]) * weights[k];
      r += corners[k][0] * alpha, g += corners[k][1] * alpha, b += corners[k][2] * alpha, a += alpha;
    }
    return average(r, g, b, a, std::uint64_t{ONE} * ONE);
  }

  const std::vector<std::uint8_t>& mSource;
  int mSourceWidth;
};

}  // namespace

OpaqueRows scaleSprite(const std::vector<std::uint8_t>& source, int sourceWidth, PixelRegion region,
                       int width, int height, PixelRegion visible, ArgbTarget out) {
  if (visible.width <= 0 || visible.height <= 0) return {};
  const Scaler scaler(source, sourceWidth);
  if (region.width > width || region.height > height)
    return scaler.shrink(region, width, height, visible, out);
  return scaler.grow(region, width, height, visible, out);
}

}  // namespace rummy::platform

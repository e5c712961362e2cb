// The software renderer's scaling of a sprite to the size it is drawn at, as on the title's first frame:
// the 960 x 540 backdrop grown to 2133 x 1200 of which 1280 x 720 show, and a 300 x 400 card shrunk to a
// third. Both scale into a buffer already touched, so the figures leave out the texture's page faults.
//
//   engine_bench --benchmark_filter=Scale

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/SpriteScaling.h"

using namespace rummy::platform;

namespace {

std::vector<std::uint8_t> picture(int width, int height, bool roundCorners) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 3 + y);
      p[1] = static_cast<std::uint8_t>(y * 5);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      const bool corner = (x < 12 || x >= width - 12) && (y < 12 || y >= height - 12);
      p[3] = roundCorners && corner ? 0 : 255;
    }
  return rgba;
}

void scaleInto(benchmark::State& state, int sourceWidth, int sourceHeight, bool roundCorners, int width,
               int height, PixelRegion visible) {
  const std::vector<std::uint8_t> source = picture(sourceWidth, sourceHeight, roundCorners);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(visible.width) * visible.height, 1);
  for (auto _ : state) {
    OpaqueRows rows = scaleSprite(source, sourceWidth, {0, 0, sourceWidth, sourceHeight}, width, height,
                                  visible, {reinterpret_cast<std::uint8_t*>(out.data()), visible.width * 4});
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["pixels_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * visible.width * visible.height, benchmark::Counter::kIsRate);
}

void BM_ScaleBackdropGrown(benchmark::State& state) {
  scaleInto(state, 960, 540, false, 2133, 1200, {426, 240, 1280, 720});
}
BENCHMARK(BM_ScaleBackdropGrown)->Unit(benchmark::kMillisecond);

void BM_ScaleCardShrunk(benchmark::State& state) {
  scaleInto(state, 300, 400, true, 105, 140, {0, 0, 105, 140});
}
BENCHMARK(BM_ScaleCardShrunk)->Unit(benchmark::kMicrosecond);

}  // namespace

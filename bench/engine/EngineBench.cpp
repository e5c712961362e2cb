// The engine's frame costs: updating and drawing a busy table-sized scene, and how much faster than real
// time the headless clock runs when there is nothing to draw.
//
//   engine_bench                      all of them
//   engine_bench --benchmark_filter=Draw

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/sdl/SdlDrawing.h"

using namespace rummy::platform;

namespace {

// The scene moves on by the same virtual time at each step, however long the step really takes.
constexpr double FRAME = 1.0 / 60.0;

// Draws a card face in memory, so the benchmark needs no picture files: a 4 pixel dark border
// around a light gradient.
Texture cardTexture() {
  constexpr int W = 165, H = 208;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * W + x) * 4];
      bool border = x < 4 || y < 4 || x >= W - 4 || y >= H - 4;
      p[0] = border ? 40 : 250;
      // At most 200 + 49 = 249, so the sum fits in a byte.
      p[1] = border ? 40 : static_cast<std::uint8_t>(200 + (x + y) % 50);
      p[2] = border ? 60 : 240;
      // Round corners of 14 pixels are transparent, as on the game's cards.
      float cx = static_cast<float>(std::clamp(x, 14, W - 15)),
            cy = static_cast<float>(std::clamp(y, 14, H - 15));
      // The distance to the nearest point of the inner rectangle, which is 0 inside it. Pixel (0,
      // 0) is 14 off both ways, 392 > 196, so it is transparent; (0, 100) is 14 off one way, 196,
      // and stays opaque.
      float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
      p[3] = dx * dx + dy * dy > 14.0f * 14.0f ? 0 : 255;
    }
  return Texture::fromRgba(W, H, std::move(rgba));
}

// Never ends by itself: each wait hands control back to the engine until the gap has passed. The
// object must live as long as the sequence runs.
Sequence pulse(Object& o, double gap) {
  for (;;) {
    o.setLocalScale(1.05f);
    co_await wait(gap);
    o.setLocalScale(1.0f);
    co_await wait(gap);
  }
}

// A finished tween starts the next, so the number of running tweens stays the same. Card 3 goes to
// (-689, -241) in 1.8 s, then as i = 14 to (-282, 342) in 1.5 s. The card is captured by reference
// and must outlive its tweens.
void keepMoving(Object& card, int i) {
  float x = static_cast<float>((i * 37) % 1600 - 800), y = static_cast<float>((i * 53) % 800 - 400);
  tweenMoveLocal(card, {x, y, 0}, 1.5 + (i % 7) * 0.1).setEase(Ease::InOutQuad).onComplete([&card, i] {
    keepMoving(card, i + 11);
  });
}

// 300 objects: the felt, 106 cards with sprites, 40 labels, 20 seat rings and the rest small markers;
// 110 tweens (cards moving, rings spinning) and 20 sequences run all the time.
void buildBusyScene(Engine& engine) {
  Texture card = cardTexture();
  Object& felt = engine.createObject("felt");
  felt.setSize({1920, 1080});
  felt.addComponent<Image>().color = Color::rgba8(22, 92, 56);
  Object& table = engine.createObject("table");
  // Starts at 2 for the felt and the table; the loops below count on from it.
  int objects = 2;
  for (int i = 0; i < 106; ++i, ++objects) {
    Object& c = table.addChild("card" + std::to_string(i));
    c.setSize({165, 208});
    c.setLocalPosition({static_cast<float>(i % 14 * 110 - 700), static_cast<float>(i / 14 * 60 - 250), 0});
    c.addComponent<Image>().setSprite(Sprite{card, {}});
    // These 100 tweens and the 10 spinning rings below make up the 110.
    if (i < 100) keepMoving(c, i);
  }
  for (int i = 0; i < 40; ++i, ++objects) {
    Object& label = table.addChild("label" + std::to_string(i));
    label.setLocalPosition({static_cast<float>(i % 8 * 220 - 800), static_cast<float>(i / 8 * 120 - 300), 0});
    auto& t = label.addComponent<Text>();
    t.text = "Player #" + std::to_string(i) + "  1,250";
    t.fontSize = 30;
  }
  for (int i = 0; i < 20; ++i, ++objects) {
    Object& ring = table.addChild("ring" + std::to_string(i));
    ring.setSize({120, 120});
    ring.setLocalPosition(
        {static_cast<float>(i % 10 * 170 - 800), static_cast<float>(i < 10 ? 420 : -420), 0});
    auto& image = ring.addComponent<Image>();
    image.shape = ShapeKind::Ring;
    image.ringThickness = 12;
    image.fillMethod = Image::FillMethod::Radial;
    image.setFillAmount(0.3f + 0.03f * static_cast<float>(i));
    image.color = Color::rgba8(255, 200, 40);
    if (i < 10) tweenRotateForever(ring, {0, 0, -360}, 2.5);
    ring.startSequence(pulse(ring, 0.2 + i * 0.01));
  }
  // 2 + 106 + 40 + 20 = 168 objects exist by now, so 132 markers are added.
  while (objects < 300) {
    Object& marker = table.addChild("marker" + std::to_string(objects));
    marker.setSize({40, 40});
    marker.setLocalPosition({static_cast<float>(objects % 30 * 60 - 900), -500, 0});
    auto& image = marker.addComponent<Image>();
    image.shape = ShapeKind::Ellipse;
    image.color = Color::rgba8(200, 40, 40);
    ++objects;
  }
}

void BM_UpdateBusyScene(benchmark::State& state) {
  Engine engine;
  buildBusyScene(engine);
  // The first frame runs outside the timed loop, so its one-time work isn't measured.
  engine.step(FRAME);
  for (auto _ : state) engine.step(FRAME);
  state.counters["tweens"] = static_cast<double>(engine.tweens().runningCount());
  state.counters["sequences"] = static_cast<double>(engine.scheduler().runningCount());
}
BENCHMARK(BM_UpdateBusyScene)->Unit(benchmark::kMicrosecond);

void BM_DrawBusySceneSoftware1280x720(benchmark::State& state) {
  Engine engine;
  engine.canvas().setScreenSize({1280, 720});
  buildBusyScene(engine);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    // The inner block ends the drawing object before the renderer it uses is destroyed.
    SdlDrawing drawing(renderer);
    DrawList list;
    engine.step(FRAME);
    for (auto _ : state) {
      state.PauseTiming();
      engine.step(FRAME);  // things move, so every frame draws anew
      state.ResumeTiming();
      engine.buildDrawList(list);
      drawing.render(list);
      // SDL queues draw commands; the flush makes it carry them out within the timed part.
      SDL_RenderFlush(renderer);
    }
    state.counters["commands"] = static_cast<double>(list.commands.size());
  }
  // The renderer goes first, as it draws into the surface.
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_DrawBusySceneSoftware1280x720)->Unit(benchmark::kMillisecond);

void BM_BuildDrawListBusyScene(benchmark::State& state) {
  Engine engine;
  engine.canvas().setScreenSize({1280, 720});
  buildBusyScene(engine);
  engine.step(FRAME);
  DrawList list;
  // No step in the loop: the scene stands still, and building the list is all that is timed.
  for (auto _ : state) engine.buildDrawList(list);
}
BENCHMARK(BM_BuildDrawListBusyScene)->Unit(benchmark::kMicrosecond);

void reportVirtualSpeed(benchmark::State& state) {
  // kIsRate divides the value by the measured time: 600000 frames are 10000 virtual seconds, and
  // in 0.5 s that gives 20000.
  state.counters["virtual_seconds_per_real_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * FRAME, benchmark::Counter::kIsRate);
}

void BM_HeadlessFrameEmptyScene(benchmark::State& state) {
  // No objects at all, which gives the base cost of a step.
  Engine engine;
  for (auto _ : state) engine.step(FRAME);
  reportVirtualSpeed(state);
}
BENCHMARK(BM_HeadlessFrameEmptyScene);

// A scene with objects and behaviours but nothing to draw (the headless table between moves).
void BM_HeadlessFrameNothingToDraw(benchmark::State& state) {
  Engine engine;
  // 100 objects in all, a seat and its child 50 times, without an Image or Text.
  for (int i = 0; i < 50; ++i) engine.createObject("seat" + std::to_string(i)).addChild("timer");
  for (auto _ : state) engine.step(FRAME);
  reportVirtualSpeed(state);
}
BENCHMARK(BM_HeadlessFrameNothingToDraw);

}  // namespace

BENCHMARK_MAIN();

// The desktop's software renderer draws again only what changed since the frame shown (FrameDamage):
// the frame it leaves is, pixel for pixel, the one a whole drawing gives, letterbox bands included.

#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/FrameDamage.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/sdl/SdlDrawing.h"

using namespace rummy::platform;

namespace {

// A software renderer on a surface of its own.
class Target {
 public:
  Target(int width, int height)
      : mSurface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)),
        mRenderer(mSurface ? SDL_CreateSoftwareRenderer(mSurface) : nullptr),
        mDrawing(mRenderer ? std::make_unique<SdlDrawing>(mRenderer) : nullptr) {}
  ~Target() {
    mDrawing.reset();
    if (mRenderer) SDL_DestroyRenderer(mRenderer);
    if (mSurface) SDL_FreeSurface(mSurface);
  }
  bool ok() const { return mDrawing != nullptr; }
  SdlDrawing& drawing() { return *mDrawing; }
  std::vector<std::uint8_t> pixels() {
    SDL_RenderFlush(mRenderer);
    const auto* p = static_cast<const std::uint8_t*>(mSurface->pixels);
    return {p, p + static_cast<std::size_t>(mSurface->pitch) * mSurface->h};
  }

 private:
  SDL_Surface* mSurface;
  SDL_Renderer* mRenderer;
  std::unique_ptr<SdlDrawing> mDrawing;
};

Object& panel(Engine& engine, const char* name, Color color, Vec2 size, Vec3 at) {
  Object& o = engine.createObject(name);
  o.setSize(size);
  o.setLocalPosition(at);
  o.addComponent<Image>().color = color;
  return o;
}

DrawList frameOf(Engine& engine) {
  engine.layoutNow();
  DrawList list;
  engine.buildDrawList(list);
  return list;
}

struct Window {
  const char* name;
  int width, height;
};

class PartialRedraw : public ::testing::TestWithParam<Window> {};

TEST_P(PartialRedraw, LeavesTheFrameAWholeDrawingGives) {
  const int width = GetParam().width, height = GetParam().height;
  Engine engine;
  engine.canvas().setScreenSize({static_cast<float>(width), static_cast<float>(height)});
  panel(engine, "backdrop", Color::rgba8(20, 90, 40), {1920, 1080}, {0, 0, 0});
  Object& button = panel(engine, "button", Color::rgba8(200, 30, 40), {160, 120}, {-300, 100, 0});
  Object& card = panel(engine, "card", Color::rgba8(250, 250, 240), {150, 200}, {300, -200, 0});
  // Reaches past the canvas's edge, into a band where the window has one.
  Object& edge = panel(engine, "edge", Color::rgba8(40, 40, 200), {300, 100}, {900, 300, 0});
  Object& label = engine.createObject("label");
  label.setSize({600, 80});
  label.setLocalPosition({0, 400, 0});
  auto& text = label.addComponent<Text>();
  text.setText("Rummy");
  text.fontSize = 60;

  const DrawList before = frameOf(engine);
  // A wobble, a move, a new word and the edge's box moving along the edge.
  button.setLocalRotation({0, 0, 12});
  card.setLocalPosition({340, -180, 0});
  text.setText("Rummy!");
  edge.setLocalPosition({880, 250, 0});
  const DrawList after = frameOf(engine);

  const FrameDamage damage = FrameDamage::between(before, after);
  ASSERT_FALSE(damage.full);
  ASSERT_FALSE(damage.rects.empty());
  long long damaged = 0;
  for (const PixelRect& r : damage.rects) damaged += static_cast<long long>(r.width) * r.height;
  EXPECT_LT(damaged, static_cast<long long>(width) * height / 3) << "the damage is most of the window";

  Target partly(width, height), whole(width, height);
  ASSERT_TRUE(partly.ok() && whole.ok());
  partly.drawing().render(before);
  partly.drawing().renderParts(after, damage.rects);
  whole.drawing().render(after);
  EXPECT_TRUE(partly.pixels() == whole.pixels()) << "the parts drawn again leave another frame";

  // Nothing changed: nothing is drawn, and the frame stays.
  EXPECT_TRUE(FrameDamage::between(after, after).rects.empty());
}

INSTANTIATE_TEST_SUITE_P(Engine, PartialRedraw,
                         ::testing::Values(Window{"sixteenByNine", 1280, 720},
                                           Window{"bandsLeftAndRight", 1280, 540},
                                           Window{"bandsAboveAndBelow", 960, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Builds small scenes, steps frames and judges the drawing in three ways: by colours sampled from
 * the rendered pixels, by the number of times a counting renderer is called, and by the number of
 * times a texture source is asked for its pixels. The pixel checks turn canvas positions into
 * screen positions first, so they follow the canvas scaling. The renderer counts prove that
 * unchanged frames are skipped, and the source counts prove that pictures are made late and only
 * once. Each count accumulates through its test, so the steps cannot be reordered.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/core/Engine.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/headless/DemoScene.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

namespace {

struct Pixel {
  int r, g, b, a;
};

// Rows run from the top with four bytes per pixel, and fractional positions are cut down to whole
// pixels. For (160, 90) in a picture 320 wide the index is (90 * 320 + 160) * 4 = 115840. Nothing
// checks the range, so the position must lie inside the picture.
Pixel at(const std::vector<std::uint8_t>& pixels, int width, Vec2 screen) {
  std::size_t i = (static_cast<std::size_t>(screen.y) * width + static_cast<std::size_t>(screen.x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// An 8 x 8 picture of one opaque colour that counts how often it is made.
std::function<std::vector<std::uint8_t>()> countedSource(int& made, std::uint8_t r, std::uint8_t g,
                                                         std::uint8_t b) {
  // The counter is captured by reference, so copies of the source add to the same number and the
  // caller's variable must outlive them all.
  return [&made, r, g, b] {
    ++made;
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 8 * 8; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
  };
}

class CountingRenderer : public Renderer {
 public:
  int renders = 0;
  void render(const DrawList&) override { ++renders; }
};

}  // namespace

TEST(Drawing, TheDemoSceneDrawsCardsTextAndAHalfFilledRing) {
  Engine engine;
  HeadlessRunner run(engine);
  registerDemoScene(engine);
  engine.scenes().loadScene("DemoScene");
  run.runFor(0.5);
  auto pixels = run.renderPixels();
  ASSERT_EQ(pixels.size(), 1280u * 720 * 4);
  Canvas& canvas = engine.canvas();
  // The middle of the first card is its face colour; the felt shows between cards.
  Object* card = engine.find("hand")->child(0);
  Pixel face = at(pixels, 1280, canvas.canvasToScreen(card->position().xy() + Vec2{0, -40}));
  EXPECT_GT(face.r, 240);
  EXPECT_GT(face.g, 240);
  Pixel felt = at(pixels, 1280, canvas.canvasToScreen({0, -480}));
  EXPECT_EQ(felt.r, 22);
  EXPECT_EQ(felt.g, 92);
  // The ring is filled from the top clockwise to half: its right side is yellow, its left side is not.
  Vec2 ring = engine.find("ring track")->position().xy();
  // Half a clockwise turn from the top sweeps the right side, so 99 units right of the centre is
  // filled and 99 units left is bare track.
  Pixel right = at(pixels, 1280, canvas.canvasToScreen(ring + Vec2{99, 0}));
  Pixel left = at(pixels, 1280, canvas.canvasToScreen(ring + Vec2{-99, 0}));
  EXPECT_GT(right.r, 200);
  EXPECT_GT(right.g, 150);
  EXPECT_LT(right.b, 100);
  EXPECT_LT(left.r, 120);
  Pixel centre = at(pixels, 1280, canvas.canvasToScreen(ring + Vec2{0, 60}));
  EXPECT_LT(centre.r, 60);  // inside the ring: the felt
  // The title's text put light pixels on the felt.
  int light = 0;
  Vec2 title = canvas.canvasToScreen(engine.find("title")->position().xy());
  // Scans a box of 600 by 40 pixels around the title, 24000 in all, and needs just over 500 light
  // ones, so the check does not depend on exact glyph shapes.
  for (int x = static_cast<int>(title.x) - 300; x < static_cast<int>(title.x) + 300; ++x)
    for (int y = static_cast<int>(title.y) - 20; y < static_cast<int>(title.y) + 20; ++y)
      light += at(pixels, 1280, {static_cast<float>(x), static_cast<float>(y)}).r > 200 ? 1 : 0;
  EXPECT_GT(light, 500);
  // The picture is written only when the variable names a folder; ordinary runs leave no file
  // behind.
  if (const char* dir = std::getenv("ENGINE_PICTURE_DIR")) {
    EXPECT_TRUE(run.screenshot((std::filesystem::path(dir) / "engine-demo.png").string()));
  }
}

TEST(Drawing, FadeGroupsAndInactiveObjectsChangeWhatIsDrawnAndIdleFramesDrawNothing) {
  Engine engine;
  HeadlessRunner run(engine);
  CountingRenderer renderer;
  engine.setRenderer(&renderer);
  Object& panel = engine.createObject("panel");
  panel.setSize({100, 100});
  auto& image = panel.addComponent<Image>();
  image.color = {1, 0, 0, 0.8f};
  auto& group = panel.addComponent<FadeGroup>();
  group.setAlpha(0.5f);
  run.stepFrames(3);
  EXPECT_EQ(renderer.renders, 1);  // nothing changed after the first frame
  DrawList list;
  engine.buildDrawList(list);
  ASSERT_EQ(list.commands.size(), 1u);
  // The group's alpha multiplies the image's own: 0.8 * 0.5 = 0.4.
  EXPECT_NEAR(list.commands[0].color.a, 0.4f, 1e-6);
  group.setAlpha(7);  // clamped
  EXPECT_EQ(group.alpha(), 1);
  run.stepFrames(1);
  EXPECT_EQ(renderer.renders, 2);
  panel.setActive(false);
  run.stepFrames(2);
  // Two frames pass but only one is rendered: the first shows the panel gone, the second finds
  // nothing changed.
  EXPECT_EQ(renderer.renders, 3);
  engine.buildDrawList(list);
  EXPECT_TRUE(list.commands.empty());
  // The renderer is declared after the engine and dies before it, so it must be detached first.
  engine.setRenderer(nullptr);
}

TEST(Drawing, ARingRedrawsOnlyWhenItsSweepGainsAPixelAndARoundGlowNeverForTurning) {
  Engine engine;
  HeadlessRunner run(engine);
  CountingRenderer renderer;
  engine.setRenderer(&renderer);
  Object& ring = engine.createObject("ring");
  ring.setSize({150, 150});
  auto& fill = ring.addComponent<Image>();
  fill.fillMethod = Image::FillMethod::Radial;
  fill.setFillAmount(0.5f);
  Object& glow = engine.createObject("glow");
  glow.setSize({200, 200});
  glow.addComponent<Image>().turnsUnseen = true;
  Object& card = engine.createObject("card");
  card.setSize({100, 140});
  card.addComponent<Image>();
  run.stepFrames(1);
  ASSERT_EQ(renderer.renders, 1);
  DrawList list;
  engine.buildDrawList(list);
  // The outer edge of a ring is pi times its width, so one pixel of sweep is one part in that
  // many. For a width of 100 this is 1 / ceil(314.16) = 1/315 of the fill. The width comes from
  // the draw command rather than from the object's size of 150.
  const float pixel = 1.0f / std::ceil(3.14159265f * list.commands[0].size.x);  // one pixel of the sweep

  fill.setFillAmount(0.5f + 0.3f * pixel);
  run.stepFrames(1);
  EXPECT_EQ(renderer.renders, 1) << "less than a pixel of sweep draws the same";
  fill.setFillAmount(0.5f + 2 * pixel);
  run.stepFrames(1);
  EXPECT_EQ(renderer.renders, 2);
  for (float angle : {17.0f, 123.0f, 271.5f}) {
    glow.setLocalRotation({0, 0, angle});
    run.stepFrames(1);
  }
  EXPECT_EQ(renderer.renders, 2) << "a round glow looks the same at every angle";
  // The plain card is the control: turning an image without the flag must still cause a redraw.
  card.setLocalRotation({0, 0, 17});
  run.stepFrames(1);
  EXPECT_EQ(renderer.renders, 3);
  engine.setRenderer(nullptr);
}

TEST(Drawing, AScreenshotIsAPngOfTheSamePixelsAndABadPathFailsCleanly) {
  Engine engine;
  HeadlessRunner run(engine, HeadlessRunner::DEFAULT_FRAME_TIME, 320, 180);
  Object& dot = engine.createObject("dot");
  dot.setSize({400, 400});
  auto& image = dot.addComponent<Image>();
  image.shape = ShapeKind::Ellipse;
  image.color = Color::rgba8(250, 10, 10);
  run.stepFrames(1);
  // The process id keeps test runs at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("engine-shot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "dot.png").string();
  ASSERT_TRUE(run.screenshot(path));
  int w = 0, h = 0, channels = 0;
  // Asking for four channels gives the decoded picture the same layout as the rendered pixels, so
  // the two can be compared byte by byte.
  unsigned char* decoded = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);
  auto pixels = run.renderPixels();
  // The comparison runs for the length of the rendered pixels, which is why the decoded width and
  // height are checked first.
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), decoded));
  EXPECT_EQ(decoded[(90 * 320 + 160) * 4], 250);  // the middle is the dot
  stbi_image_free(decoded);
  EXPECT_FALSE(run.screenshot((dir / "no-such-folder" / "x.png").string()));
  std::filesystem::remove_all(dir);
}

TEST(Drawing, RadialFillsCoverTheirSectorForEveryDirectionTurnAndSource) {
  struct Case {
    float fill;
    bool clockwise;
    float turn;      // the object's z rotation, anticlockwise
    bool sprite;     // a white sprite instead of a ring shape
    bool filled[4];  // at 45, 135, 225, 315 degrees clockwise from the top, as seen on screen
  };
  // The sector starts at the top, runs in the fill direction and then turns with the object. In
  // the third case 0.75 clockwise covers 0 to 270 degrees; turning by -90 moves it to 90 to 360,
  // which takes in 135, 225 and 315. In the fifth, 0.4 anticlockwise covers 144 degrees, and 30
  // more anticlockwise puts it at 186 to 330 clockwise, which takes in 225 and 315.
  const Case cases[] = {
      {0.25f, true, 0, false, {true, false, false, false}},
      {0.5f, false, 0, false, {false, false, true, true}},
      {0.75f, true, -90, false, {false, true, true, true}},
      {0.6f, true, 0, false, {true, true, false, false}},
      {0.4f, false, 30, false, {false, false, true, true}},
      {0.5f, true, 0, true, {true, true, false, false}},
      {0.3f, false, 180, true, {false, true, false, false}},
  };
  Texture white = Texture::fromRgba(64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 255));
  for (const Case& c : cases) {
    Engine engine;
    HeadlessRunner run(engine);
    Object& ring = engine.createObject("ring");
    ring.setSize({400, 400});
    ring.setLocalRotation({0, 0, c.turn});
    auto& image = ring.addComponent<Image>();
    if (c.sprite) image.sprite = Sprite{white, {}};
    image.shape = ShapeKind::Ring;
    // With an outer radius of 200 the band reaches from 120 to 200, so samples at 160 fall in its
    // middle.
    image.ringThickness = 80;
    image.color = Color::rgba8(255, 255, 0);
    image.fillMethod = Image::FillMethod::Radial;
    image.fillClockwise = c.clockwise;
    image.setFillAmount(c.fill);
    auto pixels = run.renderPixels();
    for (int k = 0; k < 4; ++k) {
      float a = (45.0f + 90.0f * static_cast<float>(k)) * 3.14159265f / 180.0f;
      // 160 canvas units from the centre: inside the ring's band; screen y grows downwards.
      Vec2 p = engine.canvas().canvasToScreen({160 * std::sin(a), 160 * std::cos(a)});
      bool yellow = at(pixels, 1280, p).r > 200 && at(pixels, 1280, p).g > 200;
      EXPECT_EQ(yellow, c.filled[k]) << "fill " << c.fill << (c.clockwise ? " clockwise" : " anticlockwise")
                                     << " turned " << c.turn << (c.sprite ? " sprite" : " ring") << " at "
                                     << 45 + 90 * k;
    }
  }
}

TEST(Drawing, ATextureFromASourceIsMadeOnlyWhenDrawnAndAWrongSizedSourceIsTransparent) {
  Engine engine;
  HeadlessRunner run(engine, HeadlessRunner::DEFAULT_FRAME_TIME, 320, 180);
  int made = 0;
  auto blue = countedSource(made, 0, 0, 255);
  Object& shown = engine.createObject("shown");
  shown.setSize({400, 400});
  shown.addComponent<Image>().setSprite({Texture::fromSource(8, 8, blue), {}});
  Object& hidden = engine.createObject("hidden");
  hidden.addComponent<Image>().setSprite({Texture::fromSource(8, 8, blue), {}});
  hidden.setActive(false);
  EXPECT_EQ(made, 0) << "nothing is made before a frame draws it";
  run.stepFrames(2);
  EXPECT_EQ(at(run.renderPixels(), 320, {160, 90}).b, 255);
  // A second render must reuse the pixels of the first, or the count below would be two.
  run.renderPixels();
  EXPECT_EQ(made, 1) << "the hidden picture is never made, the shown one once";

  // A source that makes the wrong amount draws nothing rather than reading past its pixels.
  Texture bad = Texture::fromSource(8, 8, [] { return std::vector<std::uint8_t>(10, 255); });
  // The source gives 10 bytes where 8 * 8 * 4 = 256 are needed, so the result is 256 zero bytes.
  EXPECT_EQ(bad.data()->pixels(), std::vector<std::uint8_t>(8 * 8 * 4, 0));
  EXPECT_FALSE(Texture::fromSource(0, 8, blue).valid());
  // Pixels given back are made again; a changed source is seen by every copy.
  Texture copy = bad;
  bad.data()->releasePixels();
  EXPECT_TRUE(bad.data()->rgba.empty());
  ASSERT_TRUE(bad.sourceChanged(4, 2));
  EXPECT_EQ(copy.width(), 4);
  // The source still makes 10 bytes, not the 32 now needed, yet the pixels have the new size.
  EXPECT_EQ(copy.data()->pixels().size(), 4u * 2 * 4);
}

TEST(Drawing, APictureParkedOffTheCanvasIsMadeOnlyWhenItComesIn) {
  Engine engine;
  HeadlessRunner run(engine, HeadlessRunner::DEFAULT_FRAME_TIME, 320, 180);
  int made = 0;
  auto red = countedSource(made, 255, 0, 0);
  Object& dialog = engine.createObject("dialog");
  dialog.setSize({900, 540});
  // The canvas reaches down to -540. The dialog is 540 high, so its top edge lies at -1000 + 270 =
  // -730, well below that.
  dialog.setLocalPosition({0, -1000, 0});  // parked below the canvas, as the dialogs wait
  dialog.addComponent<Image>().setSprite({Texture::fromSource(8, 8, red), {}});
  run.stepFrames(2);
  run.renderPixels();
  EXPECT_EQ(made, 0);
  // The highest corner is now 450 * sin 10 + 270 * cos 10, about 344, above the centre, at -656
  // and still off the canvas.
  dialog.setLocalRotation({0, 0, 10});  // turned a little: its corners still stay off
  run.stepFrames(1);
  run.renderPixels();
  EXPECT_EQ(made, 0);
  dialog.setLocalPosition({0, -700, 0});  // its top edge comes onto the canvas
  run.stepFrames(1);
  auto pixels = run.renderPixels();
  EXPECT_EQ(made, 1);
  // One pixel is six canvas units here, so row 178 lies at 540 - 178 * 6 = -528. The dialog's top
  // edge is near -426 at the middle, so the sample is inside it.
  EXPECT_EQ(at(pixels, 320, {160, 178}).r, 255);
}

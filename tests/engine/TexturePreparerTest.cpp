/*
 * Checks when pictures are made from their sources, how often and on which thread. A draw list
 * names the textures a frame needs; the preparer starts those marked as free to run on any thread,
 * and waiting on it finishes them. Counters, a gate and a recording renderer make that order
 * visible without relying on timing.
 */
#include "platform/core/TexturePreparer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Image.h"

using namespace rummy::platform;

namespace {

// An 8 x 8 opaque picture that notes how often and on which thread it was made.
struct Maker {
  // Atomic because a source may run on a worker while the test thread reads the result.
  std::atomic<int> made{0};
  std::atomic<std::thread::id> thread{};
  // The source keeps a pointer to this object, so the object has to be alive whenever the source
  // runs.
  PixelSource source() {
    return [this] {
      ++made;
      thread = std::this_thread::get_id();
      return std::vector<std::uint8_t>(8 * 8 * 4, 255);
    };
  }
};

DrawList listOf(std::initializer_list<const Texture*> textures) {
  DrawList list;
  for (const Texture* t : textures) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Texture;
    c.texture = t->data();
    list.commands.push_back(c);
  }
  return list;
}

// Notes, when a frame is drawn, which of its pictures were already made.
class ReadinessRenderer : public Renderer {
 public:
  std::vector<bool> held;
  void render(const DrawList& list) override {
    held.clear();
    for (const DrawCommand& c : list.commands)
      if (c.texture) held.push_back(!c.texture->rgba.empty());
  }
};

}  // namespace

TEST(TexturePreparer, AFramesPicturesThatMayRunAnywhereAreMadeBeforeItIsDrawnTheOthersByTheRenderer) {
  Engine engine;
  engine.canvas().setScreenSize({320, 180});
  ReadinessRenderer renderer;
  engine.setRenderer(&renderer);
  Maker anywhere, here;
  Object& a = engine.createObject("anywhere");
  a.setSize({100, 100});
  a.addComponent<Image>().setSprite({Texture::fromSource(8, 8, anywhere.source(), true), {}});
  Object& b = engine.createObject("here");
  b.setSize({100, 100});
  b.addComponent<Image>().setSprite({Texture::fromSource(8, 8, here.source()), {}});
  engine.step(1.0 / 60);
  // Entries follow draw order: the first picture was given true as its last argument and is ready,
  // the second was not and is still empty.
  ASSERT_EQ(renderer.held, (std::vector<bool>{true, false}));
  EXPECT_EQ(anywhere.made, 1);
  EXPECT_EQ(here.made, 0) << "left to the renderer, on the frame loop";
  // The renderer is declared after the engine and so is destroyed before it; detaching keeps the
  // engine from holding a dead pointer.
  engine.setRenderer(nullptr);
}

TEST(TexturePreparer, PicturesStartedBeforeTheWindowAreWaitedForOnceAndOutliveTheirScene) {
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::promise<void> startedPromise;
  auto started = startedPromise.get_future();
  std::atomic<int> made{0};
  auto slow = [&, open] {
    // Only the first call signals, because setting a promise twice throws.
    if (++made == 1) startedPromise.set_value();
    open.wait();
    return std::vector<std::uint8_t>(8 * 8 * 4, 7);
  };
  Texture held = Texture::fromSource(8, 8, slow, true);
  {
    TexturePreparer preparer(2);
    Texture dropped = Texture::fromSource(8, 8, slow, true);
    preparer.prepare(listOf({&held, &dropped}));
    ASSERT_EQ(started.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A picture being made is not started again, even by a second frame's request.
    EXPECT_FALSE(held.data()->awaitsPreparation() && dropped.data()->awaitsPreparation());
    preparer.prepare(listOf({&held, &dropped}));
    dropped = Texture();  // the scene goes while its picture is being made
    // Must come before the reads and the wait below, which would otherwise block on sources stuck
    // at the gate.
    gate.set_value();
    EXPECT_EQ(held.data()->pixels(), std::vector<std::uint8_t>(8 * 8 * 4, 7));
    preparer.wait();
  }
  EXPECT_EQ(made, 2) << "each picture made once";
  EXPECT_FALSE(held.data()->awaitsPreparation());
}

TEST(TexturePreparer, WithoutWorkersTheCallerMakesEverythingWhenItWaits) {
  Maker maker;
  Texture a = Texture::fromSource(8, 8, maker.source(), true);
  Texture b = Texture::fromSource(8, 8, maker.source(), true);
  TexturePreparer preparer(0);
  // Texture a is listed twice, yet the count below is 2: one picture per texture, not per command.
  preparer.prepare(listOf({&a, &b, &a}));
  EXPECT_EQ(maker.made, 0);
  preparer.wait();
  EXPECT_EQ(maker.made, 2);
  EXPECT_EQ(maker.thread.load(), std::this_thread::get_id());
  EXPECT_EQ(a.data()->pixels().size(), 8u * 8 * 4);
}

/*
 * Runs tweens on a headless engine whose clock advances by a chosen frame length, and checks
 * positions, callbacks and end times against hand-worked values. A tween belongs to an object, is
 * advanced as the runner steps frames, and can be steered, killed or awaited through its handle.
 * Much of this guards one rule: what follows a tween, be it a callback, a chained tween or a
 * waiting sequence, goes on from the tween's exact end and not from the end of the frame.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Engine.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

TEST(Tween, LinearMoveIsWhereTheClockSaysAndCompletesOnceAtItsEnd) {
  Engine engine;
  HeadlessRunner run(engine, 0.05);
  Object& card = engine.createObject("card");
  card.setLocalPosition({100, 0, 0});
  int completions = 0;
  double completedAt = -1;
  tweenMoveLocal(card, {300, 200, 0}, 1.0).onComplete([&] {
    ++completions;
    completedAt = engine.time().now();
  });
  run.runFor(0.25);
  // A quarter of the way: 100 + 200 * 0.25 = 150 across and 200 * 0.25 = 50 down.
  EXPECT_NEAR(card.localPosition().x, 150, 1e-3);
  EXPECT_NEAR(card.localPosition().y, 50, 1e-3);
  run.runFor(0.5);
  EXPECT_NEAR(card.localPosition().x, 250, 1e-3);
  EXPECT_EQ(completions, 0);
  run.runFor(1);
  // Compared exactly, because the last step must land on the target and not merely near it. The
  // run goes on to 1.75 s, so a repeated callback would show in the count.
  EXPECT_EQ(card.localPosition(), (Vec3{300, 200, 0}));
  EXPECT_EQ(completions, 1);
  EXPECT_NEAR(completedAt, 1.0, 1e-9);
  EXPECT_EQ(engine.tweens().runningCount(), 0u);
}

TEST(Tween, DelayEasingAndWorldMoveUnderAMovedParent) {
  Engine engine;
  HeadlessRunner run(engine, 0.1);
  Object& table = engine.createObject("table");
  table.setLocalPosition({500, 0, 0});
  table.setLocalScale(2);
  Object& card = table.addChild("card");
  // The target is in world space, while the card's own position is stored relative to a table that
  // is shifted and scaled.
  tweenMove(card, {700, 100, 0}, 1.0).setDelay(0.5).setEase(Ease::InQuad);
  run.runFor(0.5);
  EXPECT_EQ(card.position(), (Vec3{500, 0, 0}));  // still waiting for its delay
  run.runFor(0.5);                                // half way: InQuad gives a quarter
  // Half way, 0.5 squared is 0.25, so x is 500 + 200 * 0.25 = 550.
  EXPECT_NEAR(card.position().x, 550, 1e-3);
  EXPECT_NEAR(card.position().y, 25, 1e-3);
  run.runFor(1);
  EXPECT_NEAR(card.position().x, 700, 1e-3);
  EXPECT_NEAR(card.localPosition().x, 100, 1e-3);  // world 200 to the right at scale 2
}

TEST(Tween, ChainedTweensLoseNoTimeSoOneBigFrameEqualsManySmallOnes) {
  auto finalRotation = [](double frameTime) {
    Engine engine;
    HeadlessRunner run(engine, frameTime);
    Object& card = engine.createObject("card");
    // The flip: to 90 degrees in 0.2 s, then back to 0 in 0.4 s, then a move.
    tweenRotate(card, {0, 90, 0}, 0.2).onComplete([&] {
      // Started from inside a callback, this tween must take over the time left in the frame. With
      // a frame of 1 s, both rotations and 0.4 s of the move fall into a single step.
      tweenRotate(card, {0, 0, 0}, 0.4).onComplete([&] { tweenMoveLocal(card, {100, 0, 0}, 1.0); });
    });
    run.runFor(1.0);
    // Returned by value, since the engine and its card are gone once the lambda returns.
    return std::pair{card.localRotation(), card.localPosition()};
  };
  auto [smallRotation, smallPosition] = finalRotation(1.0 / 60);
  auto [bigRotation, bigPosition] = finalRotation(1.0);
  EXPECT_EQ(smallRotation, (Vec3{0, 0, 0}));
  EXPECT_NEAR(smallPosition.x, 40, 1e-3);  // 0.4 s of the 1 s move
  EXPECT_NEAR(bigPosition.x, smallPosition.x, 1e-3);
  EXPECT_EQ(bigRotation, smallRotation);
}

TEST(Tween, EndlessRotationKeepsConstantSpeedAndScaleAndValueTweens) {
  Engine engine;
  HeadlessRunner run(engine, 0.125);
  Object& spinner = engine.createObject("spinner");
  auto spin = tweenRotateForever(spinner, {0, 0, -360}, 2.5);
  run.runFor(0.625);
  // A turn of -360 degrees in 2.5 s is -144 a second, so 0.625 s gives -90.
  EXPECT_NEAR(spinner.localRotation().z, -90, 1e-3);
  run.runFor(2.5);  // a whole turn later: the same angle
  EXPECT_NEAR(spinner.localRotation().z, -90, 1e-3);
  EXPECT_TRUE(spin.isRunning());
  spin.kill();
  EXPECT_FALSE(spin.isRunning());
  spin.setEase(Ease::OutBounce);  // a dead handle is harmless

  Object& coin = engine.createObject("coin");
  tweenScale(coin, {3, 3, 1}, 1.0);
  float alpha = 0;
  tweenValue(coin, 1, 0, 0.5, [&](float v) { alpha = v; });
  run.runFor(0.25);
  // Linear from the default scale of 1 towards 3: 1 + 2 * 0.25 = 1.5.
  EXPECT_NEAR(coin.localScale().x, 1.5, 1e-3);
  EXPECT_NEAR(alpha, 0.5, 1e-3);
}

TEST(Tween, DestroyingTheOwnerEndsItsTweensQuietly) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& card = engine.createObject("card");
  Object& other = engine.createObject("other");
  int completions = 0;
  tweenMoveLocal(card, {100, 0, 0}, 0.5).onComplete([&] { ++completions; });
  tweenScale(card, {2, 2, 2}, 0.5).onComplete([&] { ++completions; });
  tweenMoveLocal(other, {100, 0, 0}, 0.5).onComplete([&] { ++completions; });
  run.runFor(0.2);
  card.destroy();  // at the end of this frame
  run.stepFrames(1);
  // Both of the card's tweens are gone and only the other object's is left, which then accounts
  // for the single completion.
  EXPECT_EQ(engine.tweens().runningCount(), 1u);
  run.runFor(1);
  EXPECT_EQ(completions, 1);
}

TEST(Tween, EasingCurvesStartAtZeroEndAtOneAndInOutBounceIsSymmetric) {
  for (Ease e : {Ease::Linear,    Ease::InQuad,     Ease::OutQuad,   Ease::InOutQuad,   Ease::InCubic,
                 Ease::OutCubic,  Ease::InOutCubic, Ease::InSine,    Ease::OutSine,     Ease::InOutSine,
                 Ease::InExpo,    Ease::OutExpo,    Ease::InOutExpo, Ease::InBack,      Ease::OutBack,
                 Ease::InOutBack, Ease::InBounce,   Ease::OutBounce, Ease::InOutBounce, Ease::OutElastic}) {
    EXPECT_NEAR(applyEase(e, 0), 0, 1e-3) << static_cast<int>(e);
    EXPECT_NEAR(applyEase(e, 1), 1, 1e-3) << static_cast<int>(e);
  }
  EXPECT_NEAR(applyEase(Ease::InOutBounce, 0.5f), 0.5f, 1e-3);
  // Symmetry about the middle means f(t) = 1 - f(1 - t), tried here with t = 0.3.
  EXPECT_NEAR(applyEase(Ease::InOutBounce, 0.3f), 1 - applyEase(Ease::InOutBounce, 0.7f), 1e-3);
  EXPECT_LT(applyEase(Ease::InBack, 0.2f), 0);   // pulls back first
  EXPECT_GT(applyEase(Ease::OutBack, 0.8f), 1);  // overshoots
}

TEST(Tween, EndlessChainsOfInstantTweensOrTinyWaitsCannotHoldAFrame) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& o = engine.createObject("o");
  int tweens = 0;
  // The function hands itself to each new tween, so the chain never ends. With no duration to use
  // up time, only a limit per frame keeps the engine from looping inside one step.
  std::function<void()> again = [&] {
    ++tweens;
    tweenScale(o, {1, 1, 1}, 0).onComplete(again);
  };
  tweenScale(o, {1, 1, 1}, 0).onComplete(again);
  int waits = 0;
  auto tinyWaits = [&]() -> Sequence {  // named: the coroutine reads its captures through it
    for (;;) {
      ++waits;
      // Far shorter than a frame, so catching up on every wait that fits would take an immense
      // number of resumptions.
      co_await wait(1e-12);
    }
  };
  o.startSequence(tinyWaits());
  run.stepFrames(3);
  EXPECT_EQ(tweens, 3);  // one link of the chain per frame
  // startSequence runs the body up to its first wait at once, which counts 1 before any frame;
  // three frames then make 4.
  EXPECT_EQ(waits, 4);   // the start, then one per frame
  // The pending tween and sequence refer to locals declared after the engine, which are destroyed
  // before it. Ending the object here stops them while those locals still exist.
  o.destroyImmediate();
}

namespace {

// The values of -1 mark steps the sequence has not reached, so a sequence that never resumes fails
// the checks.
struct AwaitRecord {
  double resumedAt = -1;
  double nextStepAt = -1;
  Vec3 positionAtResume{};
  int completionsAtResume = -1;
};

// Awaits a delayed move, then waits 0.1 s more.
Sequence awaitMove(Engine& engine, Object& card, int& completions, AwaitRecord& record) {
  co_await wait(0.2);
  // The move starts at 0.2 s, waits until 0.25 s and ends at 0.7 s; the last wait then ends at 0.8
  // s.
  TweenHandle move = tweenMoveLocal(card, {300, 0, 0}, 0.45).setDelay(0.05);
  move.onComplete([&completions] { ++completions; });
  co_await move;
  record.resumedAt = engine.time().now();
  record.positionAtResume = card.localPosition();
  record.completionsAtResume = completions;
  co_await wait(0.1);
  record.nextStepAt = engine.time().now();
}

}  // namespace

TEST(Tween, ASequenceAwaitingATweenResumesAtItsEndWithTheTweenDoneWhateverTheFrameLength) {
  // With frames of 0.3 s the end at 0.7 s falls inside the third frame, and with 1 s the whole
  // sequence fits in the first. The clock must still read 0.7 on resuming, not 0.9 or 1.0.
  for (double frame : {1.0 / 60, 0.3, 1.0}) {
    Engine engine;
    HeadlessRunner run(engine, frame);
    Object& card = engine.createObject("card");
    int completions = 0;
    AwaitRecord record;
    card.startSequence(awaitMove(engine, card, completions, record));
    run.runFor(2);
    EXPECT_NEAR(record.resumedAt, 0.7, 1e-9) << "frame " << frame;
    EXPECT_EQ(record.positionAtResume, (Vec3{300, 0, 0})) << "frame " << frame;
    EXPECT_EQ(record.completionsAtResume, 1) << "the callback ran before the sequence went on";
    EXPECT_NEAR(record.nextStepAt, 0.8, 1e-9) << "the next wait counts from the tween's end";
    EXPECT_EQ(completions, 1);
  }
}

TEST(Tween, AnEndedTweenIsNoWaitAndAnEndlessOneIsAwaitedUntilItIsKilled) {
  Engine engine;
  HeadlessRunner run(engine, 0.1);
  Object& spinner = engine.createObject("spinner");
  TweenHandle spin = tweenRotateForever(spinner, {0, 0, -360}, 1.0);
  TweenHandle done = tweenScale(spinner, {2, 2, 1}, 0.1);
  run.runFor(0.2);
  double afterEnded = -1, afterEndless = -1;
  auto body = [&]() -> Sequence {
    // This tween ended at 0.1 s, so awaiting it does not suspend: the time is recorded within
    // startSequence, before another frame runs.
    co_await done;
    afterEnded = engine.time().now();
    co_await spin;
    afterEndless = engine.time().now();
  };
  spinner.startSequence(body());
  EXPECT_NEAR(afterEnded, 0.2, 1e-9);
  run.runFor(3);
  EXPECT_LT(afterEndless, 0) << "an endless tween never ends by itself";
  spin.kill();
  // Killing the tween releases its awaiter, and the sequence goes on within these frames, after
  // the clock has reached 3.2 s.
  run.stepFrames(2);
  EXPECT_GT(afterEndless, 3.0);
}

TEST(Tween, ATweenWhoseObjectIsDestroyedStillLetsItsAwaiterGoOnAtItsEndTime) {
  Engine engine;
  HeadlessRunner run(engine, 0.1);
  Object& table = engine.createObject("table");
  Object& card = engine.createObject("card");
  double resumedAt = -1;
  auto body = [&]() -> Sequence {
    co_await tweenMoveLocal(card, {100, 0, 0}, 1.0);
    resumedAt = engine.time().now();
  };
  // The sequence runs on the table, so destroying the card ends the tween but not the sequence
  // awaiting it.
  table.startSequence(body());
  run.runFor(0.5);
  card.destroyImmediate();
  run.runFor(1);
  // The card goes at 0.5 s, yet the awaiter resumes at 1.0 s, when the move would have ended, so
  // its timing does not depend on the card's survival.
  EXPECT_NEAR(resumedAt, 1.0, 1e-9);
}

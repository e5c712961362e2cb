/*
 * Checks coroutines of type Sequence against the engine's clock. startSequence runs a body at once
 * up to its first wait, and the scheduler resumes it as frames step. After a timed wait, now()
 * gives the moment the wait ended, so recorded times do not depend on the frame length. A sequence
 * belongs to the object that started it and is destroyed with it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

namespace {

struct Log {
  std::vector<std::pair<std::string, double>> entries;
  void add(Engine& e, std::string what) { entries.emplace_back(std::move(what), e.time().now()); }
};

// The coroutine outlives the call, so it keeps its own copy of name, while e and log must live
// until its last step. It writes count + 1 entries, the end coming one gap after the last step.
Sequence steps(Engine& e, Log& log, std::string name, double gap, int count) {
  for (int i = 0; i < count; ++i) {
    log.add(e, name + std::to_string(i));
    co_await wait(gap);
  }
  log.add(e, name + " end");
}

}  // namespace

TEST(Sequence, RunsAtOnceToItsFirstWaitThenResumesAtTheWaitsEnd) {
  Engine engine;
  HeadlessRunner run(engine);
  Log log;
  Object& owner = engine.createObject("owner");
  owner.startSequence(steps(engine, log, "a", 0.07, 3));
  ASSERT_EQ(log.entries.size(), 1u);  // ran before the first frame
  run.runFor(1);
  ASSERT_EQ(log.entries.size(), 4u);
  // Each step carries its own time, 0.07 apart whatever the frame length.
  EXPECT_NEAR(log.entries[1].second, 0.07, 1e-9);
  EXPECT_NEAR(log.entries[2].second, 0.14, 1e-9);
  EXPECT_NEAR(log.entries[3].second, 0.21, 1e-9);
}

TEST(Sequence, OverlappingSequencesInterleaveByTheirWaitsAndOneLongFrameEqualsManySmallOnes) {
  auto record = [](double frameTime, double total) {
    Engine engine;
    HeadlessRunner run(engine, frameTime);
    Log log;
    Object& owner = engine.createObject("owner");
    owner.startSequence(steps(engine, log, "slow", 0.5, 3));
    owner.startSequence(steps(engine, log, "fast", 0.2, 4));
    run.runFor(total);
    return log.entries;
  };
  auto small = record(1.0 / 60, 3);
  // One single frame of 3 seconds. Each wait counts from the end of the one before, so slow still
  // ends its waits at 0.5, 1.0 and 1.5 and fast at 0.2, 0.4, 0.6 and 0.8, in that merged order.
  auto big = record(3, 3);
  ASSERT_EQ(small.size(), 9u);
  std::vector<std::string> order;
  for (auto& [what, when] : small) order.push_back(what);
  EXPECT_EQ(order, (std::vector<std::string>{"slow0", "fast0", "fast1", "fast2", "slow1", "fast3", "fast end",
                                             "slow2", "slow end"}));
  ASSERT_EQ(big.size(), small.size());
  for (std::size_t i = 0; i < small.size(); ++i) {
    EXPECT_EQ(big[i].first, small[i].first);
    EXPECT_NEAR(big[i].second, small[i].second, 1e-9);
  }
}

TEST(Sequence, AwaitingASequenceRunsItToItsEndAndNextFrameWaitsOneFrame) {
  Engine engine;
  HeadlessRunner run(engine);
  Log log;
  Object& owner = engine.createObject("owner");
  std::uint64_t startFrame = engine.time().frameCount();
  std::uint64_t afterNextFrame = 0;
  // The captures live in the lambda object and not in the coroutine, so it is kept in a variable
  // until the sequence has finished.
  auto outer = [&]() -> Sequence {
    co_await steps(engine, log, "inner", 0.1, 2);
    log.add(engine, "outer");
    co_await nextFrame();
    afterNextFrame = engine.time().frameCount();
  };
  owner.startSequence(outer());
  run.runFor(0.5);
  ASSERT_EQ(log.entries.size(), 4u);
  EXPECT_EQ(log.entries[2].first, "inner end");
  EXPECT_EQ(log.entries[3].first, "outer");
  // Outer carries on at the very time inner ended, 2 x 0.1.
  EXPECT_NEAR(log.entries[3].second, 0.2, 1e-9);
  EXPECT_GT(afterNextFrame, startFrame);
  EXPECT_EQ(engine.scheduler().runningCount(), 0u);
}

TEST(Sequence, DelayedCallsAndWaitUntil) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& owner = engine.createObject("owner");
  double calledAt = -1;
  owner.invoke(0.3, [&] { calledAt = engine.time().now(); });
  bool flag = false;
  double sawFlagAt = -1;
  auto watcher = [&]() -> Sequence {
    co_await waitUntil([&] { return flag; });
    sawFlagAt = engine.time().now();
  };
  owner.startSequence(watcher());
  run.runFor(0.25);
  EXPECT_EQ(calledAt, -1);
  flag = true;
  run.runFor(0.25);
  EXPECT_NEAR(calledAt, 0.3, 1e-9);
  EXPECT_GT(sawFlagAt, 0.25);
  // The condition is checked as frames pass, so a flag set at 0.25 is noticed up to two frames
  // later.
  EXPECT_LT(sawFlagAt, 0.25 + 2.0 / 60);
}

TEST(Sequence, DestroyingTheOwnerDestroysItsSequencesWithTheirLocalsAndTheyNeverResume) {
  Engine engine;
  HeadlessRunner run(engine);
  struct Guard {
    int* destroyed;
    // Also runs when a suspended coroutine is destroyed, which is how the test sees that its
    // locals are gone.
    ~Guard() { ++*destroyed; }
  };
  int destroyedLocals = 0, resumed = 0;
  auto body = [&]() -> Sequence {
    Guard g{&destroyedLocals};
    co_await wait(1);
    ++resumed;
  };
  Object& card = engine.createObject("card");
  Object& other = engine.createObject("other");
  card.startSequence(body());
  other.startSequence(body());
  run.runFor(0.5);
  card.destroyImmediate();
  EXPECT_EQ(destroyedLocals, 1);  // at once, not at the end of the frame
  run.runFor(1);
  EXPECT_EQ(resumed, 1);  // only the other object's sequence
  EXPECT_EQ(destroyedLocals, 2);
}

TEST(Sequence, ASequenceMayDestroyItsOwnObjectAndANewerSequenceNeverStopsAnOlderOne) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& owner = engine.createObject("owner");
  Ref<Object> ref = &owner;
  int afterDestroy = 0, olderFinished = 0;
  auto older = [&]() -> Sequence {
    co_await wait(0.2);
    ++olderFinished;
  };
  auto selfDestroying = [&](Object& o) -> Sequence {
    co_await wait(0.1);
    o.destroyImmediate();
    ++afterDestroy;  // still runs to the next suspension point
    // The owner is gone, so nothing resumes this wait and the count stays at 1.
    co_await wait(0.1);
    ++afterDestroy;
  };
  Object& keeper = engine.createObject("keeper");
  keeper.startSequence(older());
  // Ends at 0.05 while older waits until 0.2. With no captures, the coroutine needs nothing from
  // the temporary lambda.
  keeper.startSequence([]() -> Sequence { co_await wait(0.05); }());
  owner.startSequence(selfDestroying(owner));
  run.runFor(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(afterDestroy, 1);
  EXPECT_EQ(olderFinished, 1);
}

TEST(Sequence, AnExceptionEndsOnlyThatSequence) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& owner = engine.createObject("owner");
  int reached = 0;
  auto thrower = [&]() -> Sequence {
    co_await wait(0.1);
    throw std::runtime_error("boom");
  };
  auto fine = [&]() -> Sequence {
    co_await wait(0.2);
    ++reached;
  };
  owner.startSequence(thrower());
  owner.startSequence(fine());
  run.runFor(0.5);
  EXPECT_EQ(reached, 1);
  // The thrower is no longer counted either, and its exception did not come out of runFor.
  EXPECT_EQ(engine.scheduler().runningCount(), 0u);
}

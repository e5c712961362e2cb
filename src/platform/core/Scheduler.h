#pragma once
// Runs the sequences of one engine. Each task is the outermost coroutine of a started sequence plus the
// innermost one it is currently suspended in (awaited sequences nest). Tasks are keyed to their owner
// object; destroying the owner destroys them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Coroutine.h"
#include "platform/core/Sequence.h"

namespace rummy::platform {

class Object;
class Time;

struct SequenceTask {
  enum class WaitKind : std::uint8_t { Time, Frame, Condition };

  Scheduler* scheduler = nullptr;
  Object* owner = nullptr;
  Sequence::Handle root;
  Sequence::Handle leaf;  // the coroutine to resume
  double wakeAt = 0;      // logical time the current wait ends (WaitKind::Time)
  std::uint64_t resumeFrame = 0;
  std::uint64_t order = 0;  // start order: breaks ties between equal wake times
  std::function<bool()> condition;
  WaitKind waitKind = WaitKind::Time;
  bool finished = false;
  bool killed = false;
  bool running = false;
};

class Scheduler {
 public:
  explicit Scheduler(Time& time) : mTime(time) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `sequence` at once up to its first suspension; it is then owned by `owner`.
  void start(Object& owner, Sequence sequence);
  // Resumes every task whose wait ended at or before the frame time, earliest first.
  void resumeDue();
  // Ends the tasks owned by `owner` without resuming them.
  void killOwnedBy(const Object& owner);
  void killAll();

  std::size_t runningCount() const;
  // Seconds from the frame time to the earliest timed wake-up; 0 when a task waits for the next frame;
  // negative when nothing waits.
  double secondsUntilNextWake() const;

  Time& time() const { return mTime; }
  // Called by the awaiters.
  void suspendForTime(SequenceTask& task, double seconds);
  void suspendForFrame(SequenceTask& task);
  void suspendForCondition(SequenceTask& task, std::function<bool()> condition);

 private:
  void runTask(SequenceTask& task, double logicalTime);
  void sweep();

  Time& mTime;
  std::vector<std::unique_ptr<SequenceTask>> mTasks;
  std::uint64_t mNextOrder = 0;
  bool mNeedsSweep = false;
};

}  // namespace rummy::platform

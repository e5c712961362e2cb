#include "platform/core/Scheduler.h"

#include <algorithm>
#include <limits>

#include "platform/core/Object.h"
#include "platform/core/Time.h"

namespace rummy::platform {

namespace {
// Sums of frame times and of waits drift apart in the last bits; a wake-up this close counts as due.
constexpr double TIME_EPSILON = 1e-9;
}  // namespace

Scheduler::~Scheduler() {
  killAll();
}

void Scheduler::start(Object& owner, Sequence sequence) {
  if (!sequence.valid() || owner.isDestroyed()) return;
  auto task = std::make_unique<SequenceTask>();
  task->scheduler = this;
  task->owner = &owner;
  task->root = sequence.release();
  task->leaf = task->root;
  task->order = mNextOrder++;
  task->root.promise().task = task.get();
  ++owner.mOwnedSequences;
  SequenceTask* raw = task.get();
  mTasks.push_back(std::move(task));
  runTask(*raw, mTime.now());
}

void Scheduler::runTask(SequenceTask& task, double logicalTime) {
  Time::Scope scope(mTime, logicalTime);
  task.running = true;
  task.leaf.resume();
  task.running = false;
  if (task.root.done() && !task.finished) {
    task.finished = true;
    if (!task.killed) --task.owner->mOwnedSequences;
  }
  if (task.finished || task.killed) mNeedsSweep = true;
}

void Scheduler::resumeDue() {
  const double now = mTime.frameTime();
  const std::uint64_t frame = mTime.frameCount();
  // Timed waits, earliest first; a task may come due again within the same frame.
  for (;;) {
    SequenceTask* next = nullptr;
    for (auto& t : mTasks) {
      if (t->finished || t->killed || t->waitKind != SequenceTask::WaitKind::Time) continue;
      if (t->wakeAt > now + TIME_EPSILON) continue;
      if (!next || t->wakeAt < next->wakeAt || (t->wakeAt == next->wakeAt && t->order < next->order))
        next = t.get();
    }
    if (!next) break;
    runTask(*next, std::min(next->wakeAt, now));
  }
  // Frame and condition waits, in start order; tasks started meanwhile wait for their own next frame.
  for (std::size_t i = 0; i < mTasks.size(); ++i) {
    SequenceTask& t = *mTasks[i];
    if (t.finished || t.killed || t.waitKind == SequenceTask::WaitKind::Time || t.resumeFrame > frame)
      continue;
    if (t.waitKind == SequenceTask::WaitKind::Condition) {
      Time::Scope scope(mTime, now);
      if (!t.condition()) {
        t.resumeFrame = frame + 1;
        continue;
      }
      t.condition = nullptr;
    }
    runTask(t, now);
  }
  sweep();
}

void Scheduler::suspendForTime(SequenceTask& task, double seconds) {
  // Waits too short to advance the clock would let one frame resume a loop of them without end.
  constexpr double SHORTEST_WAIT = 1e-6;
  if (seconds < SHORTEST_WAIT) {
    suspendForFrame(task);
    return;
  }
  task.waitKind = SequenceTask::WaitKind::Time;
  task.wakeAt = mTime.now() + seconds;
}

void Scheduler::suspendForFrame(SequenceTask& task) {
  task.waitKind = SequenceTask::WaitKind::Frame;
  task.resumeFrame = mTime.frameCount() + 1;
}

void Scheduler::suspendForCondition(SequenceTask& task, std::function<bool()> condition) {
  task.waitKind = SequenceTask::WaitKind::Condition;
  task.resumeFrame = mTime.frameCount() + 1;
  task.condition = std::move(condition);
}

void Scheduler::killOwnedBy(const Object& owner) {
  for (auto& t : mTasks) {
    if (t->owner != &owner || t->finished || t->killed) continue;
    t->killed = true;
    --t->owner->mOwnedSequences;
    mNeedsSweep = true;
    // A task that is running now (it destroyed its own owner) is destroyed once it suspends.
    if (!t->running) {
      Sequence::Handle root = std::exchange(t->root, {});
      t->condition = nullptr;
      root.destroy();
    }
  }
}

void Scheduler::killAll() {
  for (auto& t : mTasks)
    if (t->root && !t->running) {
      t->killed = true;
      std::exchange(t->root, {}).destroy();
    }
  std::erase_if(mTasks, [](const auto& t) { return !t->running; });
}

void Scheduler::sweep() {
  if (!mNeedsSweep) return;
  mNeedsSweep = false;
  std::erase_if(mTasks, [](std::unique_ptr<SequenceTask>& t) {
    if (t->running || !(t->finished || t->killed)) return false;
    if (t->root) std::exchange(t->root, {}).destroy();
    return true;
  });
}

std::size_t Scheduler::runningCount() const {
  return static_cast<std::size_t>(
      std::count_if(mTasks.begin(), mTasks.end(), [](const auto& t) { return !t->finished && !t->killed; }));
}

double Scheduler::secondsUntilNextWake() const {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& t : mTasks) {
    if (t->finished || t->killed) continue;
    if (t->waitKind != SequenceTask::WaitKind::Time) return 0;
    best = std::min(best, std::max(0.0, t->wakeAt - mTime.frameTime()));
  }
  return best == std::numeric_limits<double>::infinity() ? -1 : best;
}

}  // namespace rummy::platform

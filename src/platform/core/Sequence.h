#pragma once
// Timed sequences: C++20 coroutines that run interleaved with the frame loop.
//
//   Sequence Table::dealHands() {
//     for (int k = 0; k < 52; ++k) {
//       startSequence(dealCard(seatOf(k), cardOf(k)));   // runs alongside this one
//       co_await wait(0.07);
//     }
//     co_await dealOpenCard();   // awaiting a sequence runs it to its end first
//     co_await nextFrame();
//   }
//   ...
//   startSequence(dealHands());   // from a component: owned by its object
//
// A started sequence runs at once up to its first wait. It belongs to the object that started it: it ends
// when its body returns or when that object is destroyed (its frame is destroyed, locals included, and
// it never resumes). Nothing else cancels it; a newer sequence never stops an older one.
//
// Time keeping. A wait resumes the sequence at the first frame whose time has reached the wait's end, and
// the next wait counts from that end, not from the frame: steps of 0.07 s stay 0.07 s apart on average
// whatever the frame rate, and one long frame runs every step that fell inside it, in time order across
// all sequences. While a step runs, `Time::now()` is the step's own time.
//
// A `Sequence` not started is inert; destroying it destroys the coroutine unstarted.
//
// Write sequences as member functions or free functions: their parameters are copied into the coroutine.
// A lambda coroutine reads its captures through the lambda object, so a temporary lambda's captures dangle
// after the first wait; only a lambda that outlives the sequence may capture.

#include <functional>
#include <utility>

#include "platform/core/Coroutine.h"

namespace rummy::platform {

class Scheduler;
struct SequenceTask;

class Sequence {
 public:
  struct promise_type {
    SequenceTask* task = nullptr;                // set when started or awaited
    std::coroutine_handle<promise_type> parent;  // the sequence awaiting this one

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  Sequence(Sequence&& o) noexcept : mHandle(std::exchange(o.mHandle, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (mHandle) mHandle.destroy();
      mHandle = std::exchange(o.mHandle, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (mHandle) mHandle.destroy();
  }

  bool valid() const { return static_cast<bool>(mHandle); }
  Handle release() { return std::exchange(mHandle, {}); }

  // `co_await otherSequence()` inside a sequence: runs it to its end, then continues.
  bool await_ready() const noexcept { return !mHandle || mHandle.done(); }
  std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
  void await_resume() const noexcept {}

 private:
  explicit Sequence(Handle h) : mHandle(h) {}
  Handle mHandle;
};

// `co_await wait(seconds)`: resume when `seconds` of frame time have passed. Zero or less (below a
// microsecond) waits for the next frame.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) {
  return {seconds};
}

// `co_await nextFrame()`: resume in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline NextFrame nextFrame() {
  return {};
}

// `co_await waitUntil(condition)`: checks once per frame, from the next one.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Sequence::Handle h) noexcept;
  void await_resume() const noexcept {}
};
inline WaitUntil waitUntil(std::function<bool()> condition) {
  return {std::move(condition)};
}

}  // namespace rummy::platform

/*
 * Passes control between nested coroutines and hands waits to the scheduler. Awaiting a sequence
 * links the child to its parent and jumps into the child; the child's final suspend jumps back.
 * Each step keeps `task->leaf` on the innermost coroutine, the one to resume next.
 */
#include "platform/core/Sequence.h"

#include <exception>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Scheduler.h"

namespace rummy::platform {

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.parent) {
    // The leaf moves back before the parent runs, since this child is finished and must not be
    // resumed again.
    if (p.task) p.task->leaf = p.parent;
    return p.parent;
  }
  // With no parent to continue, control returns to whoever resumed the sequence.
  return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
  // No exception leaves a sequence: it is logged and the sequence ends there.
  try {
    throw;
  } catch (const std::exception& e) {
    logError(std::string("a sequence ended by an exception: ") + e.what());
  } catch (...) {
    logError("a sequence ended by an unknown exception");
  }
}

std::coroutine_handle<> Sequence::await_suspend(Handle awaiting) noexcept {
  promise_type& child = mHandle.promise();
  child.task = awaiting.promise().task;
  child.parent = awaiting;
  if (child.task) child.task->leaf = mHandle;
  // Returning the handle starts the child at once, without nesting another resume on the stack.
  return mHandle;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
  SequenceTask* task = h.promise().task;
  task->leaf = h;
  task->scheduler->suspendForTime(*task, seconds);
}

void NextFrame::await_suspend(Sequence::Handle h) const noexcept {
  SequenceTask* task = h.promise().task;
  task->leaf = h;
  task->scheduler->suspendForFrame(*task);
}

void WaitUntil::await_suspend(Sequence::Handle h) noexcept {
  SequenceTask* task = h.promise().task;
  task->leaf = h;
  // Reached only when `await_ready` found the condition false; a true one never suspends.
  task->scheduler->suspendForCondition(*task, std::move(condition));
}

}  // namespace rummy::platform

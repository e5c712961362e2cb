#pragma once
// Multicast events. `Event<Args...>` holds listeners in the order they were added; `raise` calls each of
// them. Raising with no listener does nothing, and listeners may add or remove listeners (themselves
// included) while the event is being raised: removed ones are skipped, added ones wait for the next raise.
//
//   Event<Card*> moveFinished;                       // usually a static member: a class-wide event
//   ListenerId id = moveFinished.add([](Card* c) { ... });
//   moveFinished.raise(card);
//   moveFinished.remove(id);
//
// `Subscription` removes its listener when it is destroyed, so a component that keeps one as a member
// is disconnected with it; it is safe to outlive the event.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rummy::platform {

using ListenerId = std::uint64_t;

class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<void> state, std::function<void()> remover)
      : mState(std::move(state)), mRemover(std::move(remover)) {}
  Subscription(Subscription&& o) noexcept { *this = std::move(o); }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      mState = std::move(o.mState);
      mRemover = std::move(o.mRemover);
      o.mRemover = nullptr;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  void reset() {
    if (mRemover && !mState.expired()) mRemover();
    mRemover = nullptr;
    mState.reset();
  }

 private:
  std::weak_ptr<void> mState;
  std::function<void()> mRemover;
};

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  ListenerId add(Listener listener) {
    ListenerId id = ++mState->nextId;
    mState->entries.push_back({id, std::move(listener)});
    return id;
  }

  // False when no listener has that id (already removed, or never added).
  bool remove(ListenerId id) {
    auto& entries = mState->entries;
    for (auto& e : entries) {
      if (e.id == id && e.listener) {
        e.listener = nullptr;
        mState->hasHoles = true;
        if (mState->raising == 0) compact();
        return true;
      }
    }
    return false;
  }

  // `add` whose listener is removed when the returned subscription is destroyed.
  [[nodiscard]] Subscription subscribe(Listener listener) {
    ListenerId id = add(std::move(listener));
    std::weak_ptr<State> weak = mState;
    return Subscription(weak, [weak, id] {
      if (auto state = weak.lock()) {
        for (auto& e : state->entries)
          if (e.id == id) {
            e.listener = nullptr;
            state->hasHoles = true;
          }
        if (state->raising == 0) compactState(*state);
      }
    });
  }

  void raise(Args... args) const {
    auto state = mState;  // the event may be destroyed by a listener
    std::size_t count = state->entries.size();
    ++state->raising;
    for (std::size_t i = 0; i < count; ++i) {
      if (state->entries[i].listener) {
        auto listener = state->entries[i].listener;  // the entry may be removed while it runs
        listener(args...);
      }
    }
    if (--state->raising == 0) compactState(*state);
  }
  void operator()(Args... args) const { raise(std::forward<Args>(args)...); }

  std::size_t listenerCount() const {
    std::size_t n = 0;
    for (const auto& e : mState->entries) n += e.listener ? 1 : 0;
    return n;
  }
  void clear() {
    for (auto& e : mState->entries) e.listener = nullptr;
    mState->hasHoles = true;
    if (mState->raising == 0) compact();
  }

 private:
  struct Entry {
    ListenerId id;
    Listener listener;
  };
  struct State {
    std::vector<Entry> entries;
    ListenerId nextId = 0;
    int raising = 0;
    bool hasHoles = false;
  };

  static void compactState(State& state) {
    if (!state.hasHoles) return;
    std::erase_if(state.entries, [](const Entry& e) { return !e.listener; });
    state.hasHoles = false;
  }
  void compact() { compactState(*mState); }

  std::shared_ptr<State> mState = std::make_shared<State>();
};

}  // namespace rummy::platform

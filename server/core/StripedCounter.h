#pragma once
// A counter that every network thread bumps for each message: each thread adds to a slot of its own, a
// cache line apiece, so that the threads never fight over one line; a read adds the slots up.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace rummy::server {

class StripedCounter {
 public:
  void add(std::uint64_t amount) {
    mSlots[slotOfThisThread()].value.fetch_add(amount, std::memory_order_relaxed);
  }

  std::uint64_t load() const {
    std::uint64_t total = 0;
    for (const auto& slot : mSlots) total += slot.value.load(std::memory_order_relaxed);
    return total;
  }

 private:
  static constexpr std::size_t SLOTS = 16;  // threads past that share slots, still correctly

  struct alignas(64) Slot {
    std::atomic<std::uint64_t> value{0};
  };

  static std::size_t slotOfThisThread() {
    static std::atomic<std::size_t> threadsSeen{0};
    thread_local const std::size_t slot = threadsSeen.fetch_add(1, std::memory_order_relaxed) % SLOTS;
    return slot;
  }

  std::array<Slot, SLOTS> mSlots;
};

}  // namespace rummy::server

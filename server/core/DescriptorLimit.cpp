/*
 * Raises the open-file limit and divides the descriptors it allows between HTTP connections and
 * room sessions.
 */
#include "DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace rummy::server {

std::uint64_t raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  // An unlimited setting becomes the largest number, so callers can compare it like any other.
  return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t descriptorReserve(unsigned networkThreads) {
  // The `max` keeps 0 threads from wrapping the unsigned subtraction.
  return DESCRIPTOR_RESERVE + DESCRIPTORS_PER_EVENT_LOOP * (std::max(networkThreads, 1u) - 1);
}

// With 1,024 descriptors and 4 threads the reserve is 64 + 3 * 3 = 73, which leaves 951: HTTP gets
// at most 475 and rooms at most 476. With 0 descriptors both caps are still 1.
ConnectionCaps fitToDescriptors(std::uint64_t descriptors, ConnectionCaps wanted, unsigned networkThreads) {
  const std::uint64_t reserve = descriptorReserve(networkThreads);
  const std::uint64_t usable = descriptors > reserve ? descriptors - reserve : 0;
  const std::uint64_t http =
      std::clamp<std::uint64_t>(usable / 2, 1, std::max<std::size_t>(wanted.httpConnections, 1));
  const std::uint64_t left = usable > http ? usable - http : 0;
  const std::uint64_t rooms =
      std::clamp<std::uint64_t>(left, 1, std::max<std::size_t>(wanted.roomSessions, 1));
  return {static_cast<std::size_t>(http), static_cast<std::size_t>(rooms)};
}

}  // namespace rummy::server

#pragma once
// The process's open-file limit. Every connection is a descriptor, and the soft limit many systems start
// a service with (1,024) is far below what the server can hold.

#include <cstddef>
#include <cstdint>

namespace rummy::server {

// Kept back from every connection cap: the listener, the first event loop's own, the store's files, Redis,
// and a spare few so that /healthz and a new user still get a descriptor while every cap is full.
inline constexpr std::uint64_t DESCRIPTOR_RESERVE = 64;
// What each further network thread's event loop holds: its epoll, wake-up and timer descriptors.
inline constexpr std::uint64_t DESCRIPTORS_PER_EVENT_LOOP = 3;

// The reserve of a server with `networkThreads` event loops.
std::uint64_t descriptorReserve(unsigned networkThreads);

struct ConnectionCaps {
  std::size_t httpConnections = 0;  // not (yet) upgraded
  std::size_t roomSessions = 0;
};

// Raises the soft limit to the hard one; returns the soft limit in force afterwards.
std::uint64_t raiseDescriptorLimit();

// The wanted caps cut so that together they fit `descriptors` less the reserve of `networkThreads` event
// loops: HTTP connections take at most half of it, room sessions what HTTP leaves. Each cap is at least 1.
ConnectionCaps fitToDescriptors(std::uint64_t descriptors, ConnectionCaps wanted, unsigned networkThreads);

}  // namespace rummy::server

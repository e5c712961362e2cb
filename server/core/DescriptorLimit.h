#pragma once
// The process's open-file limit. Every connection is a descriptor, and the soft limit many systems start
// a service with (1,024) is far below what the server can hold.

#include <cstdint>

namespace rummy::server {

// Raises the soft limit to the hard one; returns the soft limit in force afterwards.
std::uint64_t raiseDescriptorLimit();

}  // namespace rummy::server

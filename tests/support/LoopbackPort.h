#pragma once
// A loopback port that was free a moment ago, for servers that cannot report a port they chose themselves
// (redis-server, postgres). Another process may take it before the server binds it: callers retry.

namespace rummy::testing {

unsigned short freeLoopbackPort();

}  // namespace rummy::testing

#pragma once
// The rummy-server of the online benchmarks, on a free loopback port, its data and log in `folder`. Their
// peers play far faster than people: the server's rate limits are off.

#include <filesystem>
#include <memory>

#include "support/ServerProcess.h"

namespace rummy::bench {

inline std::unique_ptr<testing::ServerProcess> startUnlimitedServer(const std::filesystem::path& folder) {
  return std::make_unique<testing::ServerProcess>(
      SERVER_BINARY,
      std::vector<std::string>{"--data", (folder / "data").string(), "--rate-limit", "0",
                               "--sender-bytes-per-second", "0", "--room-bytes-per-second", "0"},
      folder / "server.log");
}

}  // namespace rummy::bench

#pragma once
// Starting and ending child processes for tests: what ServerProcess, PostgresProcess and RedisProcess share.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rummy::testing {

// Runs `argv` (argv[0] the binary) with this process's environment plus `environment` ("NAME=value",
// replacing a variable of the same name), its stdout and stderr into `logPath`. The child's pid, or -1 with
// `error` set.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::filesystem::path& logPath,
                   const std::vector<std::string>& environment, std::string& error);

// The child's exit status (128 + signal when killed) once it has ended, or nothing when `deadline` passes.
std::optional<int> waitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline);

// Sends `signal`, waits `grace`, then SIGKILL; returns the exit status.
int endProcess(pid_t pid, int signal, std::chrono::milliseconds grace);

std::string readFile(const std::filesystem::path& path);

}  // namespace rummy::testing

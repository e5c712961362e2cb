/*
 * Formats a message with its severity name and writes it to stderr.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <string>

namespace rummy::platform {

void logLine(LogLevel level, std::string_view message) {
  // This default stands for any value outside the enumerators.
  const char* name = "info";
  switch (level) {
    case LogLevel::Debug:
      name = "debug";
      break;
    case LogLevel::Info:
      name = "info";
      break;
    case LogLevel::Warning:
      name = "warning";
      break;
    case LogLevel::Error:
      name = "error";
      break;
  }
  // Joined first so the whole line goes out in one call.
  std::string line = "[" + std::string(name) + "] engine: " + std::string(message) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace rummy::platform

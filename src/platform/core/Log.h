#pragma once
// Diagnostic lines on stderr: "[level] engine: message". They carry no behaviour.

#include <string_view>

namespace rummy::platform {

enum class LogLevel { Debug, Info, Warning, Error };

void logLine(LogLevel level, std::string_view message);
inline void logInfo(std::string_view message) {
  logLine(LogLevel::Info, message);
}
inline void logWarning(std::string_view message) {
  logLine(LogLevel::Warning, message);
}
inline void logError(std::string_view message) {
  logLine(LogLevel::Error, message);
}

}  // namespace rummy::platform

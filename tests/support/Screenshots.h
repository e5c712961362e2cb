#pragma once
// Screens worth looking at, kept when RUMMY_SCREENSHOTS names a folder (nothing is written otherwise).

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/headless/HeadlessRunner.h"

namespace rummy::testing {

inline void keepScreenshot(platform::HeadlessRunner& runner, const std::string& name) {
  if (const char* folder = std::getenv("RUMMY_SCREENSHOTS"))
    runner.screenshot((std::filesystem::path(folder) / name).string());
}

}  // namespace rummy::testing

#pragma once
// Writes RGBA8 pixels (rows top to bottom) as a PNG file.

#include <cstdint>
#include <string>
#include <vector>

namespace rummy::platform {

// False (logged) when the file cannot be written or the sizes disagree.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace rummy::platform

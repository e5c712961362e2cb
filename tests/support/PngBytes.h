#pragma once
// PNG bytes of an RGBA picture (rows from the top), for tests that serve pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace rummy::testing {

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace rummy::testing

#include "platform/net/JpegTableCheck.h"

#include <cstddef>
#include <cstdint>

namespace rummy::platform {
namespace {

constexpr int FILL = 0xFF;
constexpr int START_OF_IMAGE = 0xD8;
constexpr int HUFFMAN_TABLES = 0xC4;
constexpr int MAX_CODES = 256;

// The decoder reads zeros past the end; so does this.
int byteAt(std::string_view bytes, std::size_t at) {
  return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0;
}

// The position after a marker's run of fill bytes, as the decoder skips them.
std::size_t afterFill(std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && byteAt(bytes, at) == FILL) ++at;
  return at;
}

// Reads a table segment the way the decoder does (its length, then tables of a class/slot byte, sixteen
// counts and the symbols) and says whether any table declares more codes than the decoder holds.
bool segmentFits(std::string_view bytes, std::size_t at) {
  long remaining = ((byteAt(bytes, at) << 8) | byteAt(bytes, at + 1)) - 2;
  at += 2;
  while (remaining > 0) {
    const int classAndSlot = byteAt(bytes, at++);
    if ((classAndSlot >> 4) > 1 || (classAndSlot & 15) > 3) return true;  // the decoder refuses it itself
    int codes = 0;
    for (int length = 0; length < 16; ++length) codes += byteAt(bytes, at++);
    if (codes > MAX_CODES) return false;
    at += static_cast<std::size_t>(codes);
    remaining -= 17 + codes;
  }
  return true;
}

}  // namespace

bool jpegHuffmanTablesFit(std::string_view bytes) {
  if (bytes.empty() || byteAt(bytes, 0) != FILL) return true;
  if (byteAt(bytes, afterFill(bytes, 0)) != START_OF_IMAGE) return true;  // not read as a JPEG
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (byteAt(bytes, at) != FILL) continue;
    const std::size_t marker = afterFill(bytes, at);
    if (byteAt(bytes, marker) == HUFFMAN_TABLES && marker < bytes.size() && !segmentFits(bytes, marker + 1))
      return false;
    at = marker - 1;
  }
  return true;
}

}  // namespace rummy::platform

/*
 * Reads little-endian integers, byte runs and length-prefixed strings off the front of a byte
 * span. The reads share one position, which moves only after take() has found enough bytes left;
 * after a failure they give zeros or empty values.
 */
#include "room-protocol/ByteReader.h"

namespace rummy::roomprotocol {

// Comparing with the bytes left, instead of adding `count` to mPos, cannot wrap around for a huge
// u32 length.
bool ByteReader::take(std::size_t count) {
  if (mFailed || count > mBytes.size() - mPos) {
    mFailed = true;
    return false;
  }
  return true;
}

std::uint8_t ByteReader::u8() {
  if (!take(1)) return 0;
  return mBytes[mPos++];
}

std::uint16_t ByteReader::u16() {
  if (!take(2)) return 0;
  std::uint16_t value = static_cast<std::uint16_t>(mBytes[mPos] | (mBytes[mPos + 1] << 8));
  mPos += 2;
  return value;
}

std::uint32_t ByteReader::u32() {
  if (!take(4)) return 0;
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | mBytes[mPos + static_cast<std::size_t>(i)];
  mPos += 4;
  return value;
}

std::span<const std::uint8_t> ByteReader::raw(std::size_t count) {
  if (!take(count)) return {};
  auto part = mBytes.subspan(mPos, count);
  mPos += count;
  return part;
}

std::string ByteReader::str16() {
  auto bytes = raw(u16());
  return std::string(bytes.begin(), bytes.end());
}

std::string ByteReader::str32() {
  auto bytes = raw(u32());
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace rummy::roomprotocol

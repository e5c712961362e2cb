/*
 * Appends integers low byte first, and text behind a u16 or u32 length. A value too long for its
 * prefix writes nothing and only sets mFailed; later calls still append, so ok() has to be checked
 * before the bytes are used.
 */
#include "platform/rooms/ByteWriter.h"

#include <limits>

namespace rummy::platform {

void ByteWriter::u16(std::uint16_t value) {
  mBytes.push_back(static_cast<std::uint8_t>(value & 0xff));
  mBytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::u32(std::uint32_t value) {
  // 0x01020304 comes out as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8)
    mBytes.push_back(static_cast<std::uint8_t>((value >> shift) & 0xff));
}

void ByteWriter::count16(std::size_t count) {
  if (count > std::numeric_limits<std::uint16_t>::max()) {
    mFailed = true;
    return;
  }
  u16(static_cast<std::uint16_t>(count));
}

void ByteWriter::str16(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint16_t>::max()) {
    mFailed = true;
    return;
  }
  u16(static_cast<std::uint16_t>(text.size()));
  mBytes.insert(mBytes.end(), text.begin(), text.end());
}

void ByteWriter::str32(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    mFailed = true;
    return;
  }
  u32(static_cast<std::uint32_t>(text.size()));
  mBytes.insert(mBytes.end(), text.begin(), text.end());
}

}  // namespace rummy::platform

#pragma once
// Little-endian writer for the room service's frames and the remote calls' arguments. A value that does not
// fit its length prefix marks the writer as failed instead of being cut, so nothing half-written is sent.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace rummy::platform {

class ByteWriter {
 public:
  void u8(std::uint8_t value) { mBytes.push_back(value); }
  void u16(std::uint16_t value);
  void u32(std::uint32_t value);
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }

  // A count written as u16; fails the writer when it is over 65535.
  void count16(std::size_t count);
  // u16 length and the bytes.
  void str16(std::string_view text);
  // u32 length and the bytes.
  void str32(std::string_view text);
  void raw(std::span<const std::uint8_t> bytes) { mBytes.insert(mBytes.end(), bytes.begin(), bytes.end()); }

  void fail() { mFailed = true; }
  bool ok() const { return !mFailed; }
  const std::vector<std::uint8_t>& bytes() const { return mBytes; }
  std::vector<std::uint8_t> take() { return std::move(mBytes); }

 private:
  std::vector<std::uint8_t> mBytes;
  bool mFailed = false;
};

}  // namespace rummy::platform

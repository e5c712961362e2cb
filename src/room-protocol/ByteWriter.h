#pragma once
// Little-endian writer for the room service's frames and the remote calls' arguments, into a byte vector or
// a string. A value that does not fit its length prefix marks the writer as failed instead of being cut, so
// nothing half-written is sent.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rummy::roomprotocol {

template <class Bytes>
class BasicByteWriter {
 public:
  using Byte = typename Bytes::value_type;

  void reserve(std::size_t size) { mBytes.reserve(size); }

  void u8(std::uint8_t value) { mBytes.push_back(static_cast<Byte>(value)); }
  void u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value & 0xff));
    u8(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) u8(static_cast<std::uint8_t>((value >> shift) & 0xff));
  }
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }

  // A count written as u16; fails the writer when it is over 65535.
  void count16(std::size_t count) {
    if (fits<std::uint16_t>(count)) u16(static_cast<std::uint16_t>(count));
  }
  // u16 length and the bytes.
  void str16(std::string_view text) {
    if (!fits<std::uint16_t>(text.size())) return;
    u16(static_cast<std::uint16_t>(text.size()));
    raw(text);
  }
  // u32 length and the bytes.
  void str32(std::string_view text) {
    if (!fits<std::uint32_t>(text.size())) return;
    u32(static_cast<std::uint32_t>(text.size()));
    raw(text);
  }
  void raw(std::span<const std::uint8_t> bytes) { mBytes.insert(mBytes.end(), bytes.begin(), bytes.end()); }
  void raw(std::string_view bytes) { mBytes.insert(mBytes.end(), bytes.begin(), bytes.end()); }

  void fail() { mFailed = true; }
  bool ok() const { return !mFailed; }
  const Bytes& bytes() const { return mBytes; }
  Bytes take() { return std::move(mBytes); }

 private:
  template <class Prefix>
  bool fits(std::size_t size) {
    if (size <= std::numeric_limits<Prefix>::max()) return true;
    mFailed = true;
    return false;
  }

  Bytes mBytes;
  bool mFailed = false;
};

using ByteWriter = BasicByteWriter<std::vector<std::uint8_t>>;
using StringByteWriter = BasicByteWriter<std::string>;

}  // namespace rummy::roomprotocol

#pragma once
// Bounds-checked little-endian reader. Every read checks the bytes left; the first short read marks the
// reader as failed and every later read fails too, so a decoder checks `ok()` once at the end of a frame.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rummy::roomprotocol {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : mBytes(bytes) {}
  explicit ByteReader(std::string_view bytes)
      : mBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  // u16 length and that many bytes.
  std::string str16();
  // u32 length and that many bytes.
  std::string str32();
  // `count` bytes as they are.
  std::span<const std::uint8_t> raw(std::size_t count);
  // Everything left.
  std::span<const std::uint8_t> rest() { return raw(remaining()); }

  std::size_t remaining() const { return mFailed ? 0 : mBytes.size() - mPos; }
  bool atEnd() const { return remaining() == 0; }
  bool ok() const { return !mFailed; }
  void fail() { mFailed = true; }

 private:
  bool take(std::size_t count);

  std::span<const std::uint8_t> mBytes;
  std::size_t mPos = 0;
  bool mFailed = false;
};

}  // namespace rummy::roomprotocol

#pragma once
// Bounds-checked reading and compact writing of the protocol's field types (little-endian integers,
// u16-length strings, property lists).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rummy::rooms {

using Properties = std::vector<std::pair<std::string, std::string>>;

// One entry of a propUpdate: a value to set, or none to remove the key.
struct PropertyChange {
  std::string key;
  bool remove = false;
  std::string value;
};

// Reads fields in order; after the first failure every read yields an empty value and `ok()` is false.
class FrameReader {
 public:
  explicit FrameReader(std::string_view frame) : mData(frame) {}

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::string str();
  Properties props();
  std::vector<std::string> keys();
  std::vector<PropertyChange> propUpdate();
  std::string_view rest();

  bool ok() const { return mOk; }
  // True when every byte was read and nothing failed: a frame with trailing bytes is malformed.
  bool done() const { return mOk && mPos == mData.size(); }

 private:
  bool need(std::size_t bytes);

  std::string_view mData;
  std::size_t mPos = 0;
  bool mOk = true;
};

class FrameWriter {
 public:
  explicit FrameWriter(std::uint8_t opcode, std::size_t reserve = 32) {
    mOut.reserve(reserve);
    mOut.push_back(static_cast<char>(opcode));
  }

  FrameWriter& u8(std::uint8_t value);
  FrameWriter& u16(std::uint16_t value);
  FrameWriter& u32(std::uint32_t value);
  FrameWriter& str(std::string_view value);  // callers keep strings within the u16 range (the limits do)
  FrameWriter& props(const Properties& value);
  FrameWriter& keys(const std::vector<std::string>& value);
  FrameWriter& propUpdate(const std::vector<PropertyChange>& value);
  FrameWriter& raw(std::string_view bytes);

  const std::string& bytes() const { return mOut; }
  std::string take() { return std::move(mOut); }

 private:
  std::string mOut;
};

}  // namespace rummy::rooms

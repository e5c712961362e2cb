#pragma once
// The service's frames: property lists, key lists and property updates over the shared bounds-checked
// little-endian reader and writer.

#include "room-protocol/ByteReader.h"
#include "room-protocol/ByteWriter.h"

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
  explicit FrameReader(std::string_view frame) : mIn(frame) {}

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::string str();
  Properties props();
  std::vector<std::string> keys();
  std::vector<PropertyChange> propUpdate();
  std::string_view rest();

  bool ok() const { return mIn.ok(); }
  // True when every byte was read and nothing failed: a frame with trailing bytes is malformed.
  bool done() const { return mIn.ok() && mIn.atEnd(); }

 private:
  // Fails the reader unless at least `bytes` are left, without reading them.
  bool need(std::size_t bytes);

  roomprotocol::ByteReader mIn;
};

class FrameWriter {
 public:
  explicit FrameWriter(std::uint8_t opcode, std::size_t reserve = 32) {
    mOut.reserve(reserve);
    mOut.u8(opcode);
  }

  FrameWriter& u8(std::uint8_t value);
  FrameWriter& u16(std::uint16_t value);
  FrameWriter& u32(std::uint32_t value);
  FrameWriter& str(std::string_view value);  // callers keep strings within the u16 range (the limits do)
  FrameWriter& props(const Properties& value);
  FrameWriter& keys(const std::vector<std::string>& value);
  FrameWriter& propUpdate(const std::vector<PropertyChange>& value);
  FrameWriter& raw(std::string_view bytes);

  const std::string& bytes() const { return mOut.bytes(); }
  std::string take() { return mOut.take(); }

 private:
  roomprotocol::StringByteWriter mOut;
};

}  // namespace rummy::rooms

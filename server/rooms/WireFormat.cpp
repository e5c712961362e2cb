/*
 * Reads and writes the fields of a frame, building lists from a 16-bit count followed by that many
 * entries. The reader and writer methods mirror each other, so a change to one layout must be made
 * in both. Reading a list checks the count against the bytes left before reserving memory, and a
 * list that fails part-way comes back empty.
 */
#include "WireFormat.h"

namespace rummy::rooms {

// Also false after an earlier failure, so a count that could not be read stops the caller even
// though it asks for 0 bytes.
bool FrameReader::need(std::size_t bytes) {
  if (mIn.remaining() < bytes) mIn.fail();
  return mIn.ok();
}

std::uint8_t FrameReader::u8() {
  return mIn.u8();
}

std::uint16_t FrameReader::u16() {
  return mIn.u16();
}

std::uint32_t FrameReader::u32() {
  return mIn.u32();
}

std::string FrameReader::str() {
  return mIn.str16();
}

Properties FrameReader::props() {
  const std::uint16_t count = u16();
  Properties out;
  // Each entry takes at least four bytes, so a count larger than the frame can hold is malformed at once.
  if (!need(std::size_t{count} * 4)) return out;
  out.reserve(count);
  for (std::uint16_t i = 0; i < count && ok(); ++i) {
    std::string key = str();
    std::string value = str();
    out.emplace_back(std::move(key), std::move(value));
  }
  if (!ok()) out.clear();
  return out;
}

std::vector<std::string> FrameReader::keys() {
  const std::uint16_t count = u16();
  std::vector<std::string> out;
  // An empty key still takes its two length bytes: a count of 1000 needs 2000 bytes left.
  if (!need(std::size_t{count} * 2)) return out;
  out.reserve(count);
  for (std::uint16_t i = 0; i < count && ok(); ++i) out.push_back(str());
  if (!ok()) out.clear();
  return out;
}

std::vector<PropertyChange> FrameReader::propUpdate() {
  const std::uint16_t count = u16();
  std::vector<PropertyChange> out;
  // The smallest entry is a removal with an empty key: one kind byte and two length bytes.
  if (!need(std::size_t{count} * 3)) return out;
  out.reserve(count);
  for (std::uint16_t i = 0; i < count && ok(); ++i) {
    PropertyChange change;
    const std::uint8_t kind = u8();
    change.key = str();
    if (kind == 1) {
      change.value = str();
    } else if (kind == 0) {
      change.remove = true;
    } else {
      // An unknown kind fails the whole frame, since whether a value follows cannot be told.
      mIn.fail();
    }
    out.push_back(std::move(change));
  }
  if (!ok()) out.clear();
  return out;
}

// The view copies nothing, so it must not outlive the frame's bytes.
std::string_view FrameReader::rest() {
  const auto bytes = mIn.rest();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

FrameWriter& FrameWriter::u8(std::uint8_t value) {
  mOut.u8(value);
  return *this;
}

FrameWriter& FrameWriter::u16(std::uint16_t value) {
  mOut.u16(value);
  return *this;
}

FrameWriter& FrameWriter::u32(std::uint32_t value) {
  mOut.u32(value);
  return *this;
}

FrameWriter& FrameWriter::str(std::string_view value) {
  mOut.str16(value);
  return *this;
}

FrameWriter& FrameWriter::props(const Properties& value) {
  mOut.count16(value.size());
  for (const auto& [key, item] : value) str(key).str(item);
  return *this;
}

FrameWriter& FrameWriter::keys(const std::vector<std::string>& value) {
  mOut.count16(value.size());
  for (const auto& key : value) str(key);
  return *this;
}

FrameWriter& FrameWriter::propUpdate(const std::vector<PropertyChange>& value) {
  mOut.count16(value.size());
  for (const auto& change : value) {
    // A removal ends after its key, which is why the kind goes first: the reader learns from it
    // whether to expect a value.
    u8(change.remove ? 0 : 1).str(change.key);
    if (!change.remove) str(change.value);
  }
  return *this;
}

FrameWriter& FrameWriter::raw(std::string_view bytes) {
  mOut.raw(bytes);
  return *this;
}

}  // namespace rummy::rooms

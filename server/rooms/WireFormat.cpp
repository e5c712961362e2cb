#include "WireFormat.h"

namespace rummy::rooms {

bool FrameReader::need(std::size_t bytes) {
  if (!mOk || mData.size() - mPos < bytes) {
    mOk = false;
    return false;
  }
  return true;
}

std::uint8_t FrameReader::u8() {
  if (!need(1)) return 0;
  return static_cast<std::uint8_t>(mData[mPos++]);
}

std::uint16_t FrameReader::u16() {
  if (!need(2)) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(mData.data() + mPos);
  mPos += 2;
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t FrameReader::u32() {
  if (!need(4)) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(mData.data() + mPos);
  mPos += 4;
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string FrameReader::str() {
  const std::uint16_t length = u16();
  if (!need(length)) return {};
  std::string out(mData.substr(mPos, length));
  mPos += length;
  return out;
}

Properties FrameReader::props() {
  const std::uint16_t count = u16();
  Properties out;
  // Each entry takes at least four bytes, so a count larger than the frame can hold is malformed at once.
  if (!need(std::size_t{count} * 4)) return out;
  out.reserve(count);
  for (std::uint16_t i = 0; i < count && mOk; ++i) {
    std::string key = str();
    std::string value = str();
    out.emplace_back(std::move(key), std::move(value));
  }
  if (!mOk) out.clear();
  return out;
}

std::vector<std::string> FrameReader::keys() {
  const std::uint16_t count = u16();
  std::vector<std::string> out;
  if (!need(std::size_t{count} * 2)) return out;
  out.reserve(count);
  for (std::uint16_t i = 0; i < count && mOk; ++i) out.push_back(str());
  if (!mOk) out.clear();
  return out;
}

std::vector<PropertyChange> FrameReader::propUpdate() {
  const std::uint16_t count = u16();
  std::vector<PropertyChange> out;
  if (!need(std::size_t{count} * 3)) return out;
  out.reserve(count);
  for (std::uint16_t i = 0; i < count && mOk; ++i) {
    PropertyChange change;
    const std::uint8_t kind = u8();
    change.key = str();
    if (kind == 1) {
      change.value = str();
    } else if (kind == 0) {
      change.remove = true;
    } else {
      mOk = false;
    }
    out.push_back(std::move(change));
  }
  if (!mOk) out.clear();
  return out;
}

std::string_view FrameReader::rest() {
  if (!mOk) return {};
  std::string_view out = mData.substr(mPos);
  mPos = mData.size();
  return out;
}

FrameWriter& FrameWriter::u8(std::uint8_t value) {
  mOut.push_back(static_cast<char>(value));
  return *this;
}

FrameWriter& FrameWriter::u16(std::uint16_t value) {
  mOut.push_back(static_cast<char>(value & 0xff));
  mOut.push_back(static_cast<char>(value >> 8));
  return *this;
}

FrameWriter& FrameWriter::u32(std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) mOut.push_back(static_cast<char>((value >> shift) & 0xff));
  return *this;
}

FrameWriter& FrameWriter::str(std::string_view value) {
  u16(static_cast<std::uint16_t>(value.size()));
  mOut.append(value);
  return *this;
}

FrameWriter& FrameWriter::props(const Properties& value) {
  u16(static_cast<std::uint16_t>(value.size()));
  for (const auto& [key, item] : value) str(key).str(item);
  return *this;
}

FrameWriter& FrameWriter::keys(const std::vector<std::string>& value) {
  u16(static_cast<std::uint16_t>(value.size()));
  for (const auto& key : value) str(key);
  return *this;
}

FrameWriter& FrameWriter::propUpdate(const std::vector<PropertyChange>& value) {
  u16(static_cast<std::uint16_t>(value.size()));
  for (const auto& change : value) {
    u8(change.remove ? 0 : 1).str(change.key);
    if (!change.remove) str(change.value);
  }
  return *this;
}

FrameWriter& FrameWriter::raw(std::string_view bytes) {
  mOut.append(bytes);
  return *this;
}

}  // namespace rummy::rooms

/*
 * Packs RPC arguments as tagged values and unpacks them in the same order. Each value is a
 * one-byte tag followed by its payload, so a reader asking for the wrong type is told so instead
 * of misreading bytes. The first failure is kept in mError, after which every read returns
 * nullopt; a caller can therefore read all arguments and check for an error once at the end.
 */
#include "platform/rooms/RpcArguments.h"

#include <nlohmann/json.hpp>

namespace rummy::platform {
namespace {

// These numbers are part of the encoded bytes: changing one makes writer and reader builds
// disagree.
constexpr std::uint8_t TAG_INT = 1;
constexpr std::uint8_t TAG_INT_ARRAY = 2;
constexpr std::uint8_t TAG_STRING = 3;
constexpr std::uint8_t TAG_JSON = 4;

}  // namespace

RpcArgumentWriter& RpcArgumentWriter::writeInt(int value) {
  mOut.u8(TAG_INT);
  mOut.i32(value);
  return *this;
}

RpcArgumentWriter& RpcArgumentWriter::writeIntArray(std::span<const int> values) {
  mOut.u8(TAG_INT_ARRAY);
  mOut.u32(static_cast<std::uint32_t>(values.size()));
  for (int value : values) mOut.i32(value);
  return *this;
}

RpcArgumentWriter& RpcArgumentWriter::writeString(std::string_view text) {
  mOut.u8(TAG_STRING);
  mOut.str32(text);
  return *this;
}

RpcArgumentWriter& RpcArgumentWriter::writeJson(const nlohmann::json& value) {
  mOut.u8(TAG_JSON);
  // Invalid UTF-8 in a string is replaced rather than thrown: the writer never throws into game code.
  mOut.str32(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return *this;
}

void RpcArgumentReader::fail(std::string why) {
  // Only the first failure is recorded, since later ones follow from it. mIndex counts the values
  // read so far, so a failure after two good reads names argument 3.
  if (mError.empty()) mError = "argument " + std::to_string(mIndex + 1) + ": " + why;
  mIn.fail();
}

bool RpcArgumentReader::expect(std::uint8_t tag, const char* what) {
  if (!mError.empty()) return false;
  if (mIn.atEnd()) {
    fail(std::string("missing, expected ") + what);
    return false;
  }
  std::uint8_t found = mIn.u8();
  if (found != tag) {
    fail(std::string("expected ") + what + ", found tag " + std::to_string(found));
    return false;
  }
  return true;
}

std::optional<int> RpcArgumentReader::readInt() {
  if (!expect(TAG_INT, "an int")) return std::nullopt;
  int value = mIn.i32();
  if (!mIn.ok()) {
    fail("truncated int");
    return std::nullopt;
  }
  ++mIndex;
  return value;
}

std::optional<std::vector<int>> RpcArgumentReader::readIntArray() {
  if (!expect(TAG_INT_ARRAY, "an int array")) return std::nullopt;
  std::uint32_t count = mIn.u32();
  // Checked against the bytes left before anything is allocated.
  if (!mIn.ok() || count > mIn.remaining() / 4) {
    fail("truncated int array");
    return std::nullopt;
  }
  // The division avoids the overflow count * 4 could have in 32 bits: with 11 bytes left, 11 / 4
  // is 2, so a count of 3 is refused. Past that check the loop cannot run short.
  std::vector<int> values(count);
  for (auto& value : values) value = mIn.i32();
  ++mIndex;
  return values;
}

std::optional<std::string> RpcArgumentReader::readString() {
  if (!expect(TAG_STRING, "a string")) return std::nullopt;
  std::string text = mIn.str32();
  if (!mIn.ok()) {
    fail("truncated string");
    return std::nullopt;
  }
  ++mIndex;
  return text;
}

std::optional<nlohmann::json> RpcArgumentReader::readJson() {
  if (!expect(TAG_JSON, "JSON text")) return std::nullopt;
  std::string text = mIn.str32();
  if (!mIn.ok()) {
    fail("truncated JSON text");
    return std::nullopt;
  }
  // The last argument turns exceptions off, so bad text comes back as a discarded value and is
  // reported through fail like other errors.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    fail("malformed JSON text");
    return std::nullopt;
  }
  ++mIndex;
  return value;
}

}  // namespace rummy::platform

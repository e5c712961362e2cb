#pragma once
// The arguments of a remote call: the game's own bytes, opaque to the server. A sequence of tagged values,
// each a one-byte tag and its body (little-endian):
//   1 int        i32
//   2 int array  u32 count, count x i32
//   3 string     u32 byte length, UTF-8 bytes
//   4 JSON text  u32 byte length, the text of one JSON value
// The reader checks every tag and length, so a call read with the wrong shape fails clearly instead of
// yielding garbage; a card is three ints, the meld arrays are six int arrays.

#include "room-protocol/ByteReader.h"
#include "room-protocol/ByteWriter.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rummy::platform {

class RpcArgumentWriter {
 public:
  RpcArgumentWriter& writeInt(int value);
  RpcArgumentWriter& writeIntArray(std::span<const int> values);
  RpcArgumentWriter& writeString(std::string_view text);
  RpcArgumentWriter& writeJson(const nlohmann::json& value);

  const std::vector<std::uint8_t>& bytes() const { return mOut.bytes(); }
  std::vector<std::uint8_t> take() { return mOut.take(); }

 private:
  roomprotocol::ByteWriter mOut;
};

class RpcArgumentReader {
 public:
  explicit RpcArgumentReader(std::span<const std::uint8_t> bytes) : mIn(bytes) {}

  // Each read yields nothing, and fails the reader for good, when the next value is missing or of another
  // kind; `error()` then says what was expected where.
  std::optional<int> readInt();
  std::optional<std::vector<int>> readIntArray();
  std::optional<std::string> readString();
  std::optional<nlohmann::json> readJson();

  bool atEnd() const { return mIn.atEnd(); }
  bool ok() const { return mError.empty(); }
  const std::string& error() const { return mError; }

 private:
  bool expect(std::uint8_t tag, const char* what);
  void fail(std::string why);

  roomprotocol::ByteReader mIn;
  std::size_t mIndex = 0;
  std::string mError;
};

}  // namespace rummy::platform

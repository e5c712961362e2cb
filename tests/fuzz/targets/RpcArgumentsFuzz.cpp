// A remote call's arguments as they reach a peer (the game's card and meld arrays travel as ints and int
// arrays). The first byte picks up to four reads, two bits each; the rest are the arguments. Every value
// read encodes back to exactly the bytes it was read from (JSON to the same value), and a failed read
// fails the reader for good with a reason.

#include <cstring>
#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/rooms/RpcArguments.h"

namespace {

using rummy::platform::RpcArgumentReader;
using rummy::platform::RpcArgumentWriter;

void checkSame(const RpcArgumentWriter& writer, const std::uint8_t* data, std::size_t size,
               std::size_t& offset) {
  const auto& bytes = writer.bytes();
  FUZZ_CHECK(offset + bytes.size() <= size);
  FUZZ_CHECK(std::memcmp(bytes.data(), data + offset, bytes.size()) == 0);
  offset += bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t script = data[0];
  const std::uint8_t* arguments = data + 1;
  const std::size_t length = size - 1;
  RpcArgumentReader reader({arguments, length});
  std::size_t offset = 0;
  for (int step = 0; step < 4; ++step) {
    RpcArgumentWriter writer;
    bool read = false;
    switch ((script >> (2 * step)) & 3) {
      case 0:
        if (auto value = reader.readInt()) {
          writer.writeInt(*value);
          read = true;
        }
        break;
      case 1:
        if (auto value = reader.readIntArray()) {
          writer.writeIntArray(*value);
          read = true;
        }
        break;
      case 2:
        if (auto value = reader.readString()) {
          writer.writeString(*value);
          read = true;
        }
        break;
      default:
        if (auto value = reader.readJson()) {
          writer.writeJson(*value);
          RpcArgumentReader again(writer.bytes());
          auto back = again.readJson();
          FUZZ_CHECK(back && *back == *value);
          // The text was read as sent; only its bytes may differ, so skip them by their length field.
          std::uint32_t textLength;
          FUZZ_CHECK(offset + 5 <= length);
          std::memcpy(&textLength, arguments + offset + 1, sizeof textLength);
          offset += 5 + textLength;
          FUZZ_CHECK(offset <= length);
          continue;
        }
        break;
    }
    if (!read) {
      FUZZ_CHECK(!reader.ok() && !reader.error().empty());
      FUZZ_CHECK(!reader.readInt());
      return 0;
    }
    checkSame(writer, arguments, length, offset);
  }
  FUZZ_CHECK(reader.ok());
  FUZZ_CHECK(reader.atEnd() == (offset == length));
  return 0;
}

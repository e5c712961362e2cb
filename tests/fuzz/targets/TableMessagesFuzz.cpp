// Table messages as either end reads them: refused with a reason, or a message that encodes back to exactly
// the bytes it came from.

#include <algorithm>

#include "FuzzCheck.h"
#include "room-protocol/TableCodec.h"

namespace {

template <class Message>
void checkRoundTrip(const std::optional<Message>& message, const std::string& error, const std::uint8_t* data,
                    std::size_t size, std::optional<std::vector<std::uint8_t>> (*encode)(const Message&)) {
  if (!message) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  const std::optional<std::vector<std::uint8_t>> bytes = encode(*message);
  FUZZ_CHECK(bytes && bytes->size() == size && std::equal(bytes->begin(), bytes->end(), data));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rummy::roomprotocol;
  std::string error;
  checkRoundTrip(decodeTableRequest({data, size}, error), error, data, size, &encodeTableRequest);
  error.clear();
  checkRoundTrip(decodeTableUpdate({data, size}, error), error, data, size, &encodeTableUpdate);
  return 0;
}

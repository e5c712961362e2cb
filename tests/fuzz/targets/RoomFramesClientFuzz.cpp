// Room frames as the game reads them from the server: refused with a reason, or a frame that encodes back to
// exactly the bytes it came from, decodes again to itself, and is judged the same by the receiver's checks.

#include <algorithm>

#include "FuzzCheck.h"
#include "room-protocol/RoomFrameChecks.h"
#include "room-protocol/RoomFrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rummy::roomprotocol;
  std::string error;
  std::optional<ServerFrame> frame = decodeServerFrame({data, size}, error);
  if (!frame) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(size > 0 && !isClientOpcode(data[0]));
  std::optional<std::vector<std::uint8_t>> bytes = encodeFrame(*frame);
  FUZZ_CHECK(bytes && bytes->size() == size && std::equal(bytes->begin(), bytes->end(), data));
  std::string againError;
  std::optional<ServerFrame> again = decodeServerFrame(*bytes, againError);
  FUZZ_CHECK(again && *again == *frame);
  // The receiver's checks look only at the frame, so the re-decoded copy is judged alike.
  const FrameCheck check = checkFrame(*frame), againCheck = checkFrame(*again);
  FUZZ_CHECK(check.textValid == againCheck.textValid && check.listKeysUnique == againCheck.listKeysUnique &&
             check.updateKeysUnique == againCheck.updateKeysUnique);
  return 0;
}

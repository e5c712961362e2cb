// A downloaded picture through the game's decoder: refused with a reason, or pixels within the size bound
// the game uses, exactly width x height x 4 bytes.

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/net/ImageDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rummy::platform;
  std::string error;
  auto image = decodeImage(fuzzText(data, size), error);
  if (!image) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(image->width >= 1 && image->width <= MAX_IMAGE_SIDE);
  FUZZ_CHECK(image->height >= 1 && image->height <= MAX_IMAGE_SIDE);
  FUZZ_CHECK(image->rgba.size() == static_cast<std::size_t>(image->width) * image->height * 4);
  return 0;
}

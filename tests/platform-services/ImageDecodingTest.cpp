// The picture decoder on bytes that break the JPEG decoder's own limits.

#include "platform/net/ImageDecoding.h"
#include "support/PngBytes.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

namespace rummy::platform {
namespace {

std::string encodeJpeg(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 90);
  std::string jpeg;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
      },
      &jpeg, width, height, 4, rgba.data(), 90);
  return jpeg;
}

// The first Huffman table segment's sixteen code counts, each raised to 32: 512 codes in one table.
std::string withOversizedHuffmanTable(std::string jpeg) {
  const auto segment = jpeg.find("\xFF\xC4");
  EXPECT_NE(segment, std::string::npos);
  for (std::size_t count = 0; count < 16; ++count) jpeg[segment + 5 + count] = 32;
  return jpeg;
}

TEST(ImageDecoding, HuffmanTablesTooLargeForTheDecoderAreRefused) {
  const std::string jpeg = encodeJpeg(6, 4);
  std::string error;
  auto image = decodeImage(jpeg, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 6);
  EXPECT_EQ(image->height, 4);

  // The second is a fuzzer's find: fill bytes before the start of the image, then a bad table.
  for (const std::string& bad :
       {withOversizedHuffmanTable(jpeg),
        std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xD8\xFF\xFF\xFF\xC4\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF"
                    "\xFF\x2B",
                    24)}) {
    error.clear();
    EXPECT_FALSE(decodeImage(bad, error));
    EXPECT_EQ(error, "corrupt JPEG (a Huffman table with more than 256 codes)");
  }
}

TEST(ImageDecoding, BytesThatLookLikeATableOutsideAJpegDoNotMatter) {
  std::string png = rummy::testing::encodePng(2, 2, std::vector<std::uint8_t>(16, 200));
  png += std::string("\xFF\xC4\x00\x20\x10", 5) + std::string(16, '\xFF');  // after the image's end
  std::string error;
  auto image = decodeImage(png, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 2);
}

}  // namespace
}  // namespace rummy::platform

#pragma once
// The JPEG decoder we build (Debian's stb_image) writes past its Huffman size list when a table declares
// more than 256 codes. Such tables are looked for here before the decoder sees the bytes.

#include <string_view>

namespace rummy::platform {

// False when the bytes would be read as a JPEG and hold a Huffman table the decoder cannot take. Every
// place the decoder might read a table from is checked, so a rare genuine picture whose metadata happens
// to look like a bad table is refused too: a lost avatar, never a corrupted heap.
bool jpegHuffmanTablesFit(std::string_view bytes);

}  // namespace rummy::platform

// rummy-icons: writes the game's icon as a PNG file, painted by the game's own art (AppIconPainter), for
// the desktop entry and the installed page's manifest. Built natively and, in the browser build, for node.
//
//   rummy-icons OUT.png SIZE [maskable]

#include <charconv>
#include <cstdio>
#include <string_view>

#include "art/AppIconPainter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

constexpr int LARGEST = 1024;

int usage() {
  std::fprintf(stderr, "usage: rummy-icons OUT.png SIZE [maskable]   (SIZE from 16 to %d)\n", LARGEST);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return usage();
  const std::string_view sizeText = argv[2];
  int size = 0;
  auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (error != std::errc{} || end != sizeText.data() + sizeText.size() || size < 16 || size > LARGEST)
    return usage();
  bool maskable = false;
  if (argc == 4) {
    if (std::string_view(argv[3]) != "maskable") return usage();
    maskable = true;
  }
  const rummy::art::PixelCanvas icon = rummy::art::AppIconPainter::paint(size, maskable);
  if (!stbi_write_png(argv[1], size, size, 4, icon.pixels().data(), size * 4)) {
    std::fprintf(stderr, "rummy-icons: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

#include "platform/sdl/PngFile.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/Log.h"

namespace rummy::platform {

namespace {

// stb's own file writer ignores failed writes (a full disk gives a truncated picture and success), so
// the picture is encoded in memory and written here with every step checked.
bool writeFile(const std::string& path, const unsigned char* bytes, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    logError("cannot write the picture " + path + ": " + std::strerror(errno));
    return false;
  }
  bool written = std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0;
  int error = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) logError("cannot write the picture " + path + ": " + std::strerror(error));
  return written;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    logError("refused to write " + path + ": the picture's sizes disagree");
    return false;
  }
  int size = 0;
  unsigned char* png = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &size);
  if (!png || size <= 0) {
    std::free(png);
    logError("cannot encode the picture " + path);
    return false;
  }
  const bool written = writeFile(path, png, static_cast<std::size_t>(size));
  std::free(png);
  return written;
}

}  // namespace rummy::platform

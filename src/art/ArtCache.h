#pragma once
// Painted pictures kept between runs in the user's cache folder, so a start shows the title without
// painting it again. Files sit in a folder named after the art's content version (a hash of the painters'
// sources and the fonts), so a build whose art differs never reads another's pictures; folders of other
// versions are removed when the cache opens. A file carries its size and a checksum of its pixels: a
// damaged, cut or foreign file is not used (the picture is painted again and the file rewritten). Files are
// written beside their place and renamed into it, so a reader never sees half of one. `load` and `store`
// may run on several threads at once (the pictures of a frame are made side by side).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace rummy::art {

class ArtCache {
 public:
  // Keeps pictures under `folder` (made when missing) from now on; false, and the cache stays off, when
  // the folder cannot be made.
  static bool open(const std::filesystem::path& folder);
  // Pictures are neither read nor kept.
  static void close();
  // The folder of this version's pictures; empty while the cache is off.
  static std::filesystem::path versionFolder();

  // The kept pixels of that picture at that size; nothing when they are not kept or not usable.
  static std::optional<std::vector<std::uint8_t>> load(std::string_view name, int width, int height);
  // Keeps the pixels; a failure to write only means the picture is painted again next time.
  static void store(std::string_view name, int width, int height, const std::vector<std::uint8_t>& rgba);
};

}  // namespace rummy::art

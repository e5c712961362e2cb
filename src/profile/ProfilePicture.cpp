/*
 * Builds the addresses of profile pictures and turns a downloaded image into a round sprite. The
 * download is a sequence that waits frame by frame until its callback has run, and the result is
 * written only on success.
 */
#include "profile/ProfilePicture.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/net/HttpService.h"
#include "platform/net/ImageDownloader.h"

namespace rummy {

std::string replaceQuery(std::string_view url, std::string_view query) {
  // Without a '?' find gives npos and substr keeps the whole address, so the query is simply
  // appended.
  return std::string(url.substr(0, url.find('?'))) + std::string(query);
}

std::string titlePictureAddress(std::string_view url) {
  return url.empty() ? std::string() : replaceQuery(url, TITLE_PICTURE_QUERY);
}

std::string seatPictureAddress(std::string_view url) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const auto first = url.find_first_not_of(blanks);
  // Text of blanks only yields an empty address; past this check the search for the last non-blank
  // must succeed.
  if (first == std::string_view::npos) return {};
  url = url.substr(first, url.find_last_not_of(blanks) - first + 1);
  return replaceQuery(url, SEAT_PICTURE_QUERY);
}

platform::Texture maskedProfileTexture(const platform::DecodedImage& image) {
  const int side = std::min(image.width, image.height);
  if (side <= 0) return {};
  // The largest centred square is used: an image of 200 by 100 gives side 100, left 50 and top 0.
  const int left = (image.width - side) / 2;
  const int top = (image.height - side) / 2;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(side) * side * 4);
  const float radius = static_cast<float>(side) / 2;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const std::size_t from = (static_cast<std::size_t>(top + y) * image.width + (left + x)) * 4;
      const std::size_t to = (static_cast<std::size_t>(y) * side + x) * 4;
      // Distances run from the pixel's centre, hence the half. With radius 50, a pixel 49.5 or
      // less from the middle keeps full coverage, one at 50 gets half, and one at 50.5 or beyond
      // gets none.
      const float dx = static_cast<float>(x) + 0.5f - radius;
      const float dy = static_cast<float>(y) + 0.5f - radius;
      // One pixel of soft edge, so the circle is not jagged.
      const float coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      out[to] = image.rgba[from];
      out[to + 1] = image.rgba[from + 1];
      out[to + 2] = image.rgba[from + 2];
      // Only alpha is scaled, so transparency already in the picture is kept and the colours stay
      // as they were.
      out[to + 3] = static_cast<std::uint8_t>(std::lround(image.rgba[from + 3] * coverage));
    }
  }
  return platform::Texture::fromRgba(side, side, std::move(out));
}

// The address is taken by value because the coroutine goes on after the caller's argument may be
// gone. A failed download also ends the sequence, leaving the result as it was.
platform::Sequence downloadProfilePicture(platform::Engine& engine, std::string url,
                                          std::shared_ptr<std::optional<platform::Sprite>> result) {
  // The client lives in this sequence: when its object goes, the download is abandoned with it.
  std::unique_ptr<platform::HttpService> http = platform::makeHttpService(engine);
  platform::ImageDownloader images(*http);
  bool done = false;
  images.download(url, [&done, result](platform::ImageDownload download) {
    done = true;
    if (!download.image) {
      platform::logInfo("profile picture not loaded: " + download.error);
      return;
    }
    platform::Texture texture = maskedProfileTexture(*download.image);
    if (texture.valid()) *result = platform::Sprite{texture, {}};
  });
  while (!done) co_await platform::nextFrame();
}

}  // namespace rummy

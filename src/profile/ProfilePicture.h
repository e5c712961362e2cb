#pragma once
// Profile pictures downloaded from an address: the address rules every loader applies, and the download
// itself as a step of a timed sequence. The picture comes back cut to the profile mask's shape (the
// largest centred square, transparent outside its inscribed circle, as the stock portraits are), so it
// sits in any round frame.
//
//   auto picture = std::make_shared<std::optional<platform::Sprite>>();
//   co_await downloadProfilePicture(engine(), titlePictureAddress(url), picture);
//   if (*picture) show(**picture);       // nothing: not an image, too large, or the download failed
//
// What counts as no picture: a failed download, an answer over the HTTP client's 8 MiB limit, bytes
// that are not a PNG, JPEG or GIF, a picture over 4096 pixels a side, or one that does not decode.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Sequence.h"
#include "platform/core/Texture.h"
#include "platform/net/ImageDecoding.h"

namespace rummy {

namespace platform {
class Engine;
}

inline constexpr std::string_view TITLE_PICTURE_QUERY = "?width=122&height=122";
inline constexpr std::string_view SEAT_PICTURE_QUERY = "?width=400&height=400";
// The query of the user's social picture address as the others and the game server are given it.
inline constexpr std::string_view TABLE_PROFILE_QUERY = "?width=350&height=350";

// The text before the first "?" followed by `query`.
std::string replaceQuery(std::string_view url, std::string_view query);
// The title loader's address: the query replaced. Empty stays empty.
std::string titlePictureAddress(std::string_view url);
// The seat loader's address: white space trimmed from both ends first, then the query replaced.
std::string seatPictureAddress(std::string_view url);

// The picture cut to the round mask; nothing for an empty image.
platform::Texture maskedProfileTexture(const platform::DecodedImage& image);

// Downloads `url` (already in its loader's form) and stores the masked picture in `*result`; leaves it
// empty on any failure. Awaited by a sequence; abandoned (no callback) when that sequence's object goes.
platform::Sequence downloadProfilePicture(platform::Engine& engine, std::string url,
                                          std::shared_ptr<std::optional<platform::Sprite>> result);

}  // namespace rummy

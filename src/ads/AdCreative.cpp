/*
 * Turns the body of an advert answer into an AdCreative, or returns nothing and puts the reason in
 * `error`. Small readers give an empty string or -1 for a field that is absent or of the wrong
 * type, so the checks after them catch missing and bad values alike.
 */
#include "ads/AdCreative.h"

#include <nlohmann/json.hpp>

#include "platform/net/Url.h"

namespace rummy::ads {

std::optional<AdCreative> readAdCreative(std::string_view body, AdKind kind, std::string& error) {
  // The false turns exceptions off: malformed text becomes a discarded value, which is not an
  // object and so fails the next check.
  nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) {
    error = "the advert answer is not a JSON object";
    return std::nullopt;
  }
  auto text = [&json](const char* key) {
    return json.contains(key) && json[key].is_string() ? json[key].get<std::string>() : std::string();
  };
  // A float such as 320.0 does not count as an integer and reads as -1.
  auto whole = [&json](const char* key) {
    return json.contains(key) && json[key].is_number_integer() ? json[key].get<long long>() : -1;
  };
  auto number = [&json](const char* key) {
    return json.contains(key) && json[key].is_number() ? json[key].get<double>() : -1.0;
  };
  AdCreative creative;
  creative.kind = kind;
  creative.id = text("id");
  creative.imageUrl = text("image_url");
  creative.clickUrl = text("click_url");
  creative.title = text("title");
  const long long width = whole("width");
  const long long height = whole("height");
  if (creative.id.empty() || text("kind") != nameOf(kind)) {
    error = "the advert answer is not a " + std::string(nameOf(kind));
    return std::nullopt;
  }
  if (!platform::parseUrl(creative.imageUrl)) {
    error = "the advert's picture address is not an http(s) address";
    return std::nullopt;
  }
  // A bad link costs only the tap; the advert itself is kept.
  if (!creative.clickUrl.empty() && !platform::parseUrl(creative.clickUrl)) creative.clickUrl.clear();
  // Compared as long long before the casts, so 4294967297 is refused instead of being narrowed to
  // some small int.
  if (width <= 0 || height <= 0 || width > MAX_CREATIVE_SIDE || height > MAX_CREATIVE_SIDE) {
    error = "the advert's size is out of bounds";
    return std::nullopt;
  }
  creative.width = static_cast<int>(width);
  creative.height = static_cast<int>(height);
  if (kind == AdKind::Rewarded) {
    const long long frames = whole("frames");
    creative.frameSeconds = number("frame_seconds");
    creative.durationSeconds = number("duration_seconds");
    // Playback divides by both the frame count and the frame time, so neither may be zero.
    if (frames < 1 || frames > MAX_FRAMES || creative.frameSeconds <= 0 || creative.durationSeconds < 1 ||
        creative.durationSeconds > MAX_DURATION_SECONDS) {
      error = "the rewarded advert's frames or length are out of bounds";
      return std::nullopt;
    }
    creative.frames = static_cast<int>(frames);
  }
  return creative;
}

}  // namespace rummy::ads

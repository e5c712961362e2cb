/*
 * Loads the adverts a server can show from an SQLite file into memory, grouped by kind, and looks
 * them up by id. Opening first refuses a file that has lost its data, then migrates or seeds the
 * schema, then reads the active rows in rotation order. Each row passes through the same check a
 * caller can run on its own, and a row that fails is logged and skipped, so one bad row does not
 * stop the start. The width and height of a frame are not stored but derived from the picture
 * after the check.
 */
#include "ads/AdInventory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "api/PngEncoding.h"
#include "api/ProfileFields.h"
#include "platform/net/ImageDecoding.h"
#include "store/ProfileStore.h"

namespace rummy::ads {
namespace {

// The messages in check() spell these limits out as plain numbers, so a changed limit needs its
// message changed too.
constexpr std::size_t MAX_ID_LENGTH = 64;
constexpr int MAX_FRAMES = 64;
constexpr int MIN_FRAME_MILLISECONDS = 40;
constexpr int MAX_FRAME_MILLISECONDS = 10'000;
constexpr int MAX_DURATION_SECONDS = 120;

// The id is also the picture's file name in its address, so it holds only characters a path can carry
// unescaped.
bool isCreativeId(std::string_view id) {
  if (id.empty() || id.size() > MAX_ID_LENGTH) return false;
  for (char c : id) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return false;
  }
  return true;
}

// Expects creative.frames to be at least 1, because the rewarded case takes a remainder by it;
// check() tests the range before calling. Rewarded pictures have no fixed size: six frames in a
// picture 3840 wide pass, as 3840 % 6 is 0, while 3841 is refused.
std::string checkSize(const Creative& creative, const api::PngSize& size) {
  auto is = [&](int width, int height) { return size.width == width && size.height == height; };
  switch (creative.kind) {
    case AdKind::Banner:
      return is(BANNER_WIDTH, BANNER_HEIGHT) ? "" : "a banner must be 320 x 50";
    case AdKind::Interstitial:
      return is(INTERSTITIAL_WIDTH, INTERSTITIAL_HEIGHT) ? "" : "an interstitial must be 1280 x 720";
    case AdKind::Rewarded:
      return size.width % creative.frames == 0 ? "" : "the picture's width is not a whole number of frames";
  }
  return "unknown kind";
}

}  // namespace

std::string AdInventory::check(const Creative& creative) {
  if (!isCreativeId(creative.id)) return "the id must be 1 to 64 lower-case letters, digits and '-'";
  if (creative.title.empty()) return "the title is empty";
  if (auto problem = api::ProfileFields::checkName(creative.title); !problem.empty())
    return "the title: " + problem;
  if (auto problem = api::ProfileFields::checkAddress(creative.clickUrl); !problem.empty())
    return "click_url must be empty or an http(s) address";
  // Tested before decoding, so the decoder is never handed more than MAX_PICTURE_BYTES of input.
  if (creative.png.size() > MAX_PICTURE_BYTES) return "the picture is larger than 8 MiB";
  const auto size = api::PngEncoding::size(creative.png);
  if (!size) return "the picture is not a PNG";
  // The game's own decoder, so nothing is served that the game would refuse (too large, torn, corrupt).
  std::string decodeError;
  if (!platform::decodeImage(creative.png, decodeError)) return "the picture does not decode: " + decodeError;
  const bool rewarded = creative.kind == AdKind::Rewarded;
  // A single frame also means that dividing by frames in open() leaves a banner's width as it is.
  if (!rewarded && creative.frames != 1) return "only a rewarded advert has several frames";
  if (rewarded) {
    if (creative.frames < 1 || creative.frames > MAX_FRAMES) return "frames must be 1 to 64";
    if (creative.frameMilliseconds < MIN_FRAME_MILLISECONDS ||
        creative.frameMilliseconds > MAX_FRAME_MILLISECONDS)
      return "frame_ms must be 40 to 10000";
    if (creative.durationSeconds < 1 || creative.durationSeconds > MAX_DURATION_SECONDS)
      return "duration_seconds must be 1 to 120";
  }
  return checkSize(creative, *size);
}

AdInventory AdInventory::open(const std::string& path, const AdSchema::Seeds& seeds) {
  const auto lostData = [&path] {
    return store::StoreError("the advert store " + path +
                             " exists but holds no data (it may have lost it); restore it from a backup, or "
                             "remove it to start a new advert store there");
  };
  // A file that is there but never got a schema has lost its data (truncated, or replaced by an empty
  // one); seeding it again would hide that. An empty one is refused before opening writes a header into it.
  std::error_code ignored;
  const bool existed = std::filesystem::exists(path, ignored);
  // If the size cannot be read, file_size returns the largest value rather than 0, so the open
  // below goes ahead and reports the real problem.
  if (existed && std::filesystem::file_size(path, ignored) == 0) throw lostData();
  store::SqliteDatabase db(path, true, 5000);
  // This has to come before migrate(), which takes version 0 for a fresh file and would seed it.
  if (existed && db.queryInteger("PRAGMA user_version") == 0) throw lostData();
  AdSchema::migrate(db, seeds);
  // The id breaks ties between equal positions, so the rotation order is the same after every
  // restart.
  store::SqliteStatement rows(db.handle(),
                              "SELECT id, kind, title, click_url, png, frames, frame_ms, duration_seconds "
                              "FROM creatives WHERE active != 0 ORDER BY position, id");
  AdInventory inventory;
  while (rows.step()) {
    Creative creative;
    creative.id = rows.text(0);
    const auto kind = parseKind(rows.text(1));
    if (!kind) {
      std::fprintf(stderr, "[warn] ads: creative \"%s\" left out: unknown kind \"%s\"\n", creative.id.c_str(),
                   rows.text(1).c_str());
      continue;
    }
    creative.kind = *kind;
    creative.title = rows.text(2);
    creative.clickUrl = rows.text(3);
    creative.png = rows.blob(4);
    // Values are clamped to one step outside the valid range, not into it, so a bad number stays
    // bad and check() refuses it. A stored 4294967297 would narrow to 1 and pass; clamped, it
    // becomes 65 and fails the limit of 64.
    creative.frames = static_cast<int>(std::clamp<std::int64_t>(rows.integer(5), -1, MAX_FRAMES + 1));
    creative.frameMilliseconds =
        static_cast<int>(std::clamp<std::int64_t>(rows.integer(6), -1, MAX_FRAME_MILLISECONDS + 1));
    creative.durationSeconds =
        static_cast<int>(std::clamp<std::int64_t>(rows.integer(7), -1, MAX_DURATION_SECONDS + 1));
    if (auto problem = check(creative); !problem.empty()) {
      std::fprintf(stderr, "[warn] ads: creative \"%s\" left out: %s\n", creative.id.c_str(),
                   problem.c_str());
      continue;
    }
    // The check has passed, so the size is present, frames is at least 1 and the division is
    // exact: 3840 / 6 gives frames 640 wide.
    const auto size = api::PngEncoding::size(creative.png);
    creative.width = size->width / creative.frames;
    creative.height = size->height;
    inventory.mByKind[static_cast<std::size_t>(creative.kind)].push_back(std::move(creative));
  }
  return inventory;
}

// The result points into the inventory's own lists and is null when no creative has the id. Ids
// are the table's primary key, so the kinds can be searched in any order.
const Creative* AdInventory::find(std::string_view id) const {
  for (const auto& creatives : mByKind)
    for (const Creative& creative : creatives)
      if (creative.id == id) return &creative;
  return nullptr;
}

}  // namespace rummy::ads

/*
 * Turns a fixed table of seeds into finished creatives, each with its picture painted by
 * CreativePainter and encoded as PNG. AdsService hands paint() to the inventory as the source of
 * its first contents, so it runs for a new database, and a change to the table doesn't reach an
 * inventory that already exists. The kind of a seed decides both the layout and the size recorded
 * with it.
 */
#include "ads/HouseCreatives.h"

#include "ads/CreativePainter.h"
#include "api/PngEncoding.h"

namespace rummy::ads {
namespace {

struct Seed {
  const char* id;
  AdKind kind;
  CreativeTheme theme;
  CreativeText text;
};

// In rotation order within each kind.
constexpr Seed SEEDS[] = {
    {"banner-online",
     AdKind::Banner,
     CreativeTheme::PlayOnline,
     {"Play Online", "Tables of 2, 3 or 4 players"}},
    {"banner-friends",
     AdKind::Banner,
     CreativeTheme::PlayWithFriends,
     {"Play with Friends", "Your own private table"}},
    {"banner-pictures",
     AdKind::Banner,
     CreativeTheme::ProfilePictures,
     {"Log in and be seen", "Your picture at every table"}},
    {"interstitial-online",
     AdKind::Interstitial,
     CreativeTheme::PlayOnline,
     {"Play Online", "Sit down at a table of 2, 3 or 4 players"}},
    {"interstitial-friends",
     AdKind::Interstitial,
     CreativeTheme::PlayWithFriends,
     {"Play with Friends", "Open a private table and invite your friends"}},
    {"rewarded-chips",
     AdKind::Rewarded,
     CreativeTheme::FreeChips,
     {"500 free chips", "Watch to the end and the chips are yours"}},
    {"rewarded-online",
     AdKind::Rewarded,
     CreativeTheme::PlayOnline,
     {"Deal me in", "Meld, declare and win at an online table"}},
};

}  // namespace

std::vector<Creative> HouseCreatives::paint() {
  std::vector<Creative> creatives;
  for (const Seed& seed : SEEDS) {
    Creative creative;
    creative.id = seed.id;
    creative.kind = seed.kind;
    // The headline painted in the picture is sent to clients as the title as well.
    creative.title = seed.text.headline;
    switch (seed.kind) {
      case AdKind::Banner:
        creative.png = api::PngEncoding::encode(CreativePainter::paintBanner(seed.theme, seed.text));
        creative.width = BANNER_WIDTH;
        creative.height = BANNER_HEIGHT;
        break;
      case AdKind::Interstitial:
        creative.png = api::PngEncoding::encode(CreativePainter::paintInterstitial(seed.theme, seed.text));
        creative.width = INTERSTITIAL_WIDTH;
        creative.height = INTERSTITIAL_HEIGHT;
        break;
      case AdKind::Rewarded:
        creative.png = api::PngEncoding::encode(
            CreativePainter::paintRewardedStrip(seed.theme, seed.text, REWARDED_FRAMES));
        // The size of one frame, not of the picture, which is six frames or 3840 pixels wide.
        creative.width = CreativePainter::REWARDED_WIDTH;
        creative.height = CreativePainter::REWARDED_HEIGHT;
        creative.frames = REWARDED_FRAMES;
        creative.frameMilliseconds = REWARDED_FRAME_MILLISECONDS;
        // Six frames of 500 ms loop every 3 seconds, so the strip plays five times in the
        // 15-second advert.
        creative.durationSeconds = REWARDED_SECONDS;
        break;
    }
    creatives.push_back(std::move(creative));
  }
  return creatives;
}

}  // namespace rummy::ads

#pragma once
// The page's fallback fonts (Font::FALLBACK_FILE_NAMES) are not in its first download: they are fetched
// from its "fonts" folder the first time a text holds a character the page's cut fonts lack (a name
// typed in Chinese, Arabic, ...). Each joins the fonts as it comes, and the frame is drawn again.

namespace rummy::platform {

class Engine;

struct PageFallbackFonts {
  static void fetchWhenNeeded(Engine& engine);
};

}  // namespace rummy::platform

#pragma once
// A TrueType font read with stb_truetype: measuring and laying out text in canvas units, and glyph
// atlases per pixel size for drawing. An atlas holds only the glyphs laid out so far at its size: a glyph
// is added where it never moves from, so layouts made earlier stay right as the atlas grows. The engine's
// font is DejaVu Sans, copied next to the build at build time (`Font::defaultFont()` finds it relative to the
// executable, or through RUMMY_ASSET_DIR).
//
// Users type their names in any script: a character a font lacks is drawn from the process's fallback
// fonts (`addFallback`, tried in order; the default font itself is the first for the bold face), and one
// that no font has shows as '?'. The desktop loads the fallbacks beside the default font at once; the
// page fetches them the first time a text needs one (`whenGlyphMissing`), and texts laid out before they
// came are laid out again (`fallbackGeneration` changes).
//
// A font may be used from several threads at once (the painters lay out text on worker threads): its
// atlases are guarded by a mutex of the font, each atlas's pixels by one of their own, which the atlas
// texture's source takes as well, so that texture may be made on any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Texture.h"

namespace rummy::platform {

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

// One glyph placed by a layout: its rectangle relative to the text's top-left corner (y down, canvas
// units) and the atlas region to draw.
struct PlacedGlyph {
  Rect box;
  Rect atlasRegion;
};

struct TextLayout {
  Vec2 size;  // width of the widest line, height of all lines
  std::vector<PlacedGlyph> glyphs;
};

class Font {
 public:
  // Null when the file cannot be read or is not a font.
  static std::shared_ptr<Font> load(const std::string& path);
  static std::shared_ptr<Font> fromBytes(std::vector<unsigned char> bytes);
  // DejaVu Sans from the asset folder, loaded once; null (with a log line) when it is missing.
  static std::shared_ptr<Font> defaultFont();
  // The asset folder: RUMMY_ASSET_DIR, else the first "assets" folder beside the executable or above it.
  static std::string assetDirectory();
  // Fallback files looked for beside the default font: DejaVu Sans whole (where the default is cut) and
  // Droid Sans Fallback (Chinese, Japanese).
  static constexpr const char* FALLBACK_FILE_NAMES[] = {"DejaVuSans-Whole.ttf", "DroidSansFallbackFull.ttf"};

  // A font for the characters another font lacks, after those added before; a null or repeated one is left
  // out.
  static void addFallback(std::shared_ptr<Font> fallback);
  // Changes whenever a fallback is added: a layout made before may draw more now.
  static std::uint64_t fallbackGeneration();
  // `fetch` is called once, outside any font's lock, the first time a text is laid out with a character
  // that neither its font nor any fallback has.
  static void whenGlyphMissing(std::function<void()> fetch);

  ~Font();

  // Size of `text` at `fontSize` (the em size in canvas units; a line is about 1.16 em high). Lines break at
  // '\n' and, when `wrapWidth` > 0, between words so that no line is wider than it (a single longer word
  // overflows).
  Vec2 measure(std::string_view text, float fontSize, float wrapWidth = 0) const;
  float lineHeight(float fontSize) const;

  // Layout for drawing with the atlas of `pixelSize` pixels per em; glyph boxes are in canvas units
  // (pixel size / font size pixels per unit).
  TextLayout layout(std::string_view text, float fontSize, float wrapWidth, int pixelSize, TextAlign align);
  // The glyph atlas for a pixel size: the glyphs laid out so far, this font's or its fallbacks'.
  Texture atlas(int pixelSize);
  // Lays `text` out as `layout` does and calls `use` with that and its atlas's coverage (one byte a pixel,
  // `atlasWidth` a row), during which no glyph is added to that atlas: a painter on any thread reads the
  // glyphs from there.
  using CoverageUse = std::function<void(const TextLayout&, const std::uint8_t* coverage, int atlasWidth)>;
  void layoutOnAtlas(std::string_view text, float fontSize, float wrapWidth, int pixelSize, TextAlign align,
                     const CoverageUse& use);

 private:
  struct Atlas;
  struct Coverage;
  struct Line {
    std::size_t begin, end;  // byte range
    float width;
  };
  Font() = default;
  // These three with mLock held.
  Atlas& atlasFor(int pixelSize);
  // A character's glyph: in this font, else in the first fallback that has it (glyph 0: in none).
  struct Face {
    const Font* font;
    int glyph;
  };
  using Fallbacks = std::vector<std::shared_ptr<Font>>;
  static Fallbacks fallbacks();
  Face faceFor(std::uint32_t codepoint, const Fallbacks& fallbacks) const;
  // Adds to the atlas the glyphs of `text` it does not hold yet; false when one is in no font.
  bool addGlyphs(Atlas& atlas, std::string_view text);
  TextLayout layoutOn(const Atlas& atlas, std::string_view text, float fontSize, float wrapWidth,
                      int pixelSize, TextAlign align) const;
  std::vector<Line> breakLines(std::string_view text, float fontSize, float wrapWidth) const;
  float emScale(float fontSize) const;
  float advance(std::uint32_t codepoint, std::uint32_t next, float fontSize,
                const Fallbacks& fallbacks) const;
  int glyphIndex(std::uint32_t codepoint) const;

  std::vector<unsigned char> mBytes;
  struct Info;
  std::unique_ptr<Info> mInfo;
  float mAscent = 0, mDescent = 0, mLineGap = 0;  // font units
  std::mutex mLock;
  std::map<int, std::unique_ptr<Atlas>> mAtlases;
  std::uint64_t mUseClock = 0;
};

// Decodes one UTF-8 code point at `i` and advances it; malformed bytes give U+FFFD.
std::uint32_t decodeUtf8(std::string_view text, std::size_t& i);

}  // namespace rummy::platform

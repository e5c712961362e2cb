/*
 * Lays out UTF-8 text as boxes paired with regions of a glyph atlas, and rasterises the glyphs
 * with stb_truetype when a text first needs them. A layout finds or makes the atlas for its pixel
 * size, bakes the missing glyphs, breaks the text into lines and then moves a pen along each line.
 * Characters the font lacks are sought in a fallback list shared by the process. The font's mutex
 * is taken before an atlas's coverage lock, and the registry's lock is never held while outside
 * code runs. Results are in font size units, while the atlas and the pen work in pixels.
 */
#include "platform/core/Font.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/core/Log.h"

namespace rummy::platform {

namespace {

constexpr const char* FONT_FILE_NAME = "DejaVuSans.ttf";
constexpr std::uint32_t REPLACEMENT = 0xFFFD;
// Atlases are kept for this many pixel sizes; the least recently used goes first.
constexpr std::size_t MAX_ATLASES = 24;

bool isBlank(std::uint32_t cp) {
  return cp == ' ' || cp == '\t';
}

// The process's fallback fonts, and who fetches them when a text first needs one.
struct FallbackRegistry {
  std::mutex lock;
  std::vector<std::shared_ptr<Font>> fonts;
  std::atomic<std::uint64_t> generation{0};
  std::function<void()> fetch;
};

FallbackRegistry& registry() {
  static FallbackRegistry* r = new FallbackRegistry;  // left for the process's end: fonts outlive scenes
  return *r;
}

void noticeMissingGlyph() {
  std::function<void()> fetch;
  {
    // The callback is moved out and cleared under the lock, so it runs once however many threads
    // miss a glyph. It is called after the lock is released because it may call addFallback, which
    // takes the same lock.
    std::lock_guard hold(registry().lock);
    fetch = std::move(registry().fetch);
    registry().fetch = nullptr;
  }
  if (fetch) fetch();
}

}  // namespace

void Font::addFallback(std::shared_ptr<Font> fallback) {
  // A null font, such as a failed load, is ignored, and so is one already listed. The order of
  // adding is the order of search, and the generation rises only when the list really grows, so a
  // changed number means that missing glyphs may now be found.
  if (!fallback) return;
  FallbackRegistry& r = registry();
  std::lock_guard hold(r.lock);
  if (std::find(r.fonts.begin(), r.fonts.end(), fallback) != r.fonts.end()) return;
  r.fonts.push_back(std::move(fallback));
  ++r.generation;
}

std::uint64_t Font::fallbackGeneration() {
  return registry().generation.load();
}

void Font::whenGlyphMissing(std::function<void()> fetch) {
  std::lock_guard hold(registry().lock);
  // Replaces any earlier callback and arms it for a single miss; it must be set again to hear of
  // another.
  registry().fetch = std::move(fetch);
}

Font::Fallbacks Font::fallbacks() {
  // Returns a copy, so the caller can search without the lock and the fonts stay alive while it
  // does.
  std::lock_guard hold(registry().lock);
  return registry().fonts;
}

Font::Face Font::faceFor(std::uint32_t cp, const Fallbacks& fallbacks) const {
  // Glyph 0 is TrueType's missing glyph, so it counts as not found here. A result of this font
  // with glyph 0 means that no font has the character.
  if (const int glyph = glyphIndex(cp)) return {this, glyph};
  for (const std::shared_ptr<Font>& fallback : fallbacks)
    if (fallback.get() != this)
      if (const int glyph = fallback->glyphIndex(cp)) return {fallback.get(), glyph};
  return {this, 0};
}

// Reads the character at i and moves i past it; i must be inside the text. It always moves by at
// least one byte, so loops over broken text end. A bad or cut sequence gives U+FFFD and skips only
// its first byte, so decoding picks up again at the next one.
std::uint32_t decodeUtf8(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return REPLACEMENT;
  }
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. For E2
  // 82 AC the steps are 0x2, 0x82 and 0x20AC, and i moves by 3.
  std::uint32_t cp = b0 & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return REPLACEMENT;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// stb_truetype keeps a pointer to the font's bytes in here, so mBytes must not change once the
// font is initialised.
struct Font::Info {
  stbtt_fontinfo font;
};

// An atlas's pixels, one byte a pixel, shared with its texture's source.
struct Font::Coverage {
  std::mutex lock;
  std::vector<std::uint8_t> alpha;
  // The atlas's texture, whose source this feeds: the source runs inside the texture's own lock, under
  // which its size is the one last announced (the coverage may already be taller).
  const TextureData* texture = nullptr;
};

// Glyph pictures on shelves: rows of the atlas's width, filled left to right, each as tall as its tallest
// glyph. The atlas grows downwards, so a glyph keeps its place and earlier layouts stay valid.
struct Font::Atlas {
  struct Glyph {
    int x = 0, y = 0, width = 0, height = 0;  // atlas pixels
    float offsetX = 0, offsetY = 0;           // of the picture from the pen, pixels (y down)
  };
  Texture texture;
  std::shared_ptr<Coverage> coverage;  // the texture is made from it
  int width = 0, height = 0;
  // The current shelf: its first free column, its top row and the height of its tallest glyph so
  // far, padding included.
  int shelfX = 0, shelfY = 0, shelfHeight = 0;
  std::map<std::uint32_t, Glyph> glyphs;
  float scale = 0;  // font units to pixels
  int pixelSize = 0;
  // The value of a use counter, not a time; the atlas with the smallest one is dropped first.
  std::uint64_t lastUsed = 0;
};

namespace {

// stb_truetype trusts the bytes it is given: a cut file would be read past its end. The table directory
// and every table it lists must lie inside the file.
bool tablesInside(const std::vector<unsigned char>& bytes, int offset) {
  auto read = [&](std::size_t at, int size) {
    std::uint32_t v = 0;
    // Numbers in the file are big-endian, so the first byte ends up highest.
    for (int k = 0; k < size; ++k) v = v << 8 | bytes[at + static_cast<std::size_t>(k)];
    return v;
  };
  if (offset < 0 || static_cast<std::size_t>(offset) + 12 > bytes.size()) return false;
  const auto start = static_cast<std::size_t>(offset);
  const std::size_t tables = read(start + 4, 2);
  // A 12-byte header is followed by 16 bytes for each table: 10 tables at offset 0 need 172 bytes.
  // This has to hold before the records are read below.
  if (start + 12 + tables * 16 > bytes.size()) return false;
  for (std::size_t t = 0; t < tables; ++t) {
    const std::size_t record = start + 12 + t * 16;
    // Added in 64 bits, because in 32 bits an offset of 0xFFFFFFFF and a length of 2 would wrap to
    // 1 and pass.
    if (std::uint64_t{read(record + 8, 4)} + read(record + 12, 4) > bytes.size()) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<Font> Font::fromBytes(std::vector<unsigned char> bytes) {
  std::shared_ptr<Font> font(new Font());
  // The bytes move into the font before stb_truetype sees them, so the pointer it keeps stays
  // valid as long as the font. Any failure gives null.
  font->mBytes = std::move(bytes);
  font->mInfo = std::make_unique<Info>();
  // Checked before the offset lookup, which reads the header without knowing the size.
  if (font->mBytes.size() < 16) return nullptr;
  const int offset = stbtt_GetFontOffsetForIndex(font->mBytes.data(), 0);
  if (!tablesInside(font->mBytes, offset) || !stbtt_InitFont(&font->mInfo->font, font->mBytes.data(), offset))
    return nullptr;
  int ascent, descent, lineGap;
  stbtt_GetFontVMetrics(&font->mInfo->font, &ascent, &descent, &lineGap);
  // Kept in font units and scaled on use. The descent is normally negative, which is why
  // lineHeight subtracts it.
  font->mAscent = static_cast<float>(ascent);
  font->mDescent = static_cast<float>(descent);
  font->mLineGap = static_cast<float>(lineGap);
  return font;
}

std::shared_ptr<Font> Font::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  // The file was opened at its end, so the position is its size.
  const std::streamoff size = in.tellg();
  if (size <= 0) return nullptr;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
  return fromBytes(std::move(bytes));
}

std::string Font::assetDirectory() {
  namespace fs = std::filesystem;
  // A set, non-empty variable wins without a check that the directory exists.
  if (const char* env = std::getenv("RUMMY_ASSET_DIR"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "assets";
  // Looks beside the executable and then in each parent: for /opt/game/bin/rummy it tries
  // /opt/game/bin/assets, then /opt/game/assets, and so on upwards.
  for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_regular_file(dir / "assets" / FONT_FILE_NAME, ec)) return (dir / "assets").string();
    // The root is its own parent, so without this the loop would not end.
    if (dir == dir.root_path()) break;
  }
  return (exe.parent_path() / "assets").string();
}

std::shared_ptr<Font> Font::defaultFont() {
  // Runs once, even when threads race for it. A failed load is remembered too: later calls return
  // the same null without trying again.
  static std::shared_ptr<Font> font = [] {
    std::string path = assetDirectory() + "/" + FONT_FILE_NAME;
    auto loaded = load(path);
    if (!loaded) logError("cannot load the font " + path + "; texts will not show");
    // The bold face falls back on this one first.
    addFallback(loaded);
    for (const char* name : FALLBACK_FILE_NAMES) {
      const std::string fallback = assetDirectory() + "/" + name;
      std::error_code ec;
      // A fallback file that is absent is passed over without a message.
      if (std::filesystem::is_regular_file(fallback, ec)) addFallback(load(fallback));
    }
    return loaded;
  }();
  return font;
}

// Defined here because deleting Info and the atlases needs their full types, which only this file
// has.
Font::~Font() = default;

int Font::glyphIndex(std::uint32_t cp) const {
  return stbtt_FindGlyphIndex(&mInfo->font, static_cast<int>(cp));
}

float Font::emScale(float fontSize) const {
  return stbtt_ScaleForMappingEmToPixels(&mInfo->font, fontSize);
}

float Font::lineHeight(float fontSize) const {
  // Distance between baselines, in the units of fontSize.
  return (mAscent - mDescent + mLineGap) * emScale(fontSize);
}

float Font::advance(std::uint32_t cp, std::uint32_t next, float fontSize, const Fallbacks& fallbacks) const {
  Face face = faceFor(cp, fallbacks);
  // A character no font has is measured as this font's '?', the picture that layoutOn puts in its
  // place.
  if (face.glyph == 0) face = {this, glyphIndex('?')};
  const stbtt_fontinfo& info = face.font->mInfo->font;
  int adv, lsb;
  stbtt_GetGlyphHMetrics(&info, face.glyph, &adv, &lsb);
  float a = static_cast<float>(adv);
  // Kerning holds only between two glyphs of one font.
  if (next) {
    const Face after = faceFor(next, fallbacks);
    if (after.glyph && after.font == face.font)
      a += static_cast<float>(stbtt_GetGlyphKernAdvance(&info, face.glyph, after.glyph));
  }
  // Scaled by the font that supplied the glyph, since fonts differ in their units per em.
  return a * face.font->emScale(fontSize);
}

// Fills each line greedily and returns at least one line, even for empty text. A width of 0 or
// less turns wrapping off, and a word with no blank before it on its line runs over the edge. With
// 10 units a character and a width of 50, "aaa bbb" passes the limit at the second b: "aaa" is
// stored with width 30, and the new line starts with "bb" already measured as 20.
std::vector<Font::Line> Font::breakLines(std::string_view text, float fontSize, float wrapWidth) const {
  const Fallbacks chain = fallbacks();
  std::vector<Line> lines;
  std::size_t lineBegin = 0, i = 0;
  float width = 0;
  std::size_t lastBreak = std::string_view::npos;  // byte index of a blank where the line may break
  float widthAtBreak = 0;
  while (i < text.size()) {
    std::size_t at = i;
    std::uint32_t cp = decodeUtf8(text, i);
    if (cp == '\n') {
      lines.push_back({lineBegin, at, width});
      lineBegin = i;
      width = 0;
      lastBreak = std::string_view::npos;
      continue;
    }
    std::size_t peek = i;
    std::uint32_t next = i < text.size() ? decodeUtf8(text, peek) : 0;
    // No kerning across a line break, so a newline counts as no next character.
    float w = advance(cp, next == '\n' ? 0 : next, fontSize, chain);
    if (isBlank(cp)) {
      lastBreak = at;
      widthAtBreak = width;
    }
    // Blanks never cause a wrap; they may hang over the edge and are trimmed at the end.
    if (wrapWidth > 0 && !isBlank(cp) && width + w > wrapWidth && lastBreak != std::string_view::npos) {
      lines.push_back({lineBegin, lastBreak, widthAtBreak});
      // The blank at the break belongs to neither line; it is a space or a tab, hence one byte.
      std::size_t resume = lastBreak + 1;
      lineBegin = resume;
      lastBreak = std::string_view::npos;
      // Measure again from the break to here.
      width = 0;
      std::size_t k = resume;
      while (k < i) {
        std::uint32_t c = decodeUtf8(text, k);
        std::size_t pk = k;
        std::uint32_t n = k < text.size() ? decodeUtf8(text, pk) : 0;
        width += advance(c, n == '\n' ? 0 : n, fontSize, chain);
      }
      continue;
    }
    width += w;
  }
  lines.push_back({lineBegin, text.size(), width});
  // Trailing blanks do not count towards a line's width.
  for (Line& l : lines) {
    // Testing one byte is enough: all bytes of longer UTF-8 sequences are 0x80 or above and cannot
    // look like a blank.
    while (l.end > l.begin && isBlank(static_cast<unsigned char>(text[l.end - 1]))) {
      std::size_t k = l.end - 1;
      std::uint32_t c = decodeUtf8(text, k);
      l.width -= advance(c, 0, fontSize, chain);
      --l.end;
    }
    // Blanks were added with kerning but are taken off without it, so the sum can fall below 0.
    l.width = std::max(0.0f, l.width);
  }
  return lines;
}

Vec2 Font::measure(std::string_view text, float fontSize, float wrapWidth) const {
  if (text.empty() || fontSize <= 0) return {};
  auto lines = breakLines(text, fontSize, wrapWidth);
  float w = 0;
  for (const Line& l : lines) w = std::max(w, l.width);
  // Empty lines count in the height: "a\n" is two lines tall.
  return {w, lineHeight(fontSize) * static_cast<float>(lines.size())};
}

namespace {

// Control characters draw nothing.
bool bakeable(std::uint32_t cp) {
  return cp >= 32 && cp != 127 && !(cp >= 0x80 && cp < 0xA0);
}

constexpr int GLYPH_PADDING = 1;
constexpr int MAX_ATLAS_SIDE = 4096;

}  // namespace

// The caller must hold mLock. The reference holds only until a call for another size, which may
// drop this atlas.
Font::Atlas& Font::atlasFor(int pixelSize) {
  auto found = mAtlases.find(pixelSize);
  if (found != mAtlases.end()) {
    found->second->lastUsed = ++mUseClock;
    return *found->second;
  }
  if (mAtlases.size() >= MAX_ATLASES) {
    auto oldest = std::min_element(mAtlases.begin(), mAtlases.end(), [](const auto& a, const auto& b) {
      return a.second->lastUsed < b.second->lastUsed;
    });
    mAtlases.erase(oldest);
  }
  auto atlas = std::make_unique<Atlas>();
  atlas->lastUsed = ++mUseClock;
  atlas->scale = emScale(static_cast<float>(pixelSize));
  atlas->pixelSize = pixelSize;
  // About sixteen glyphs a row; one row as tall as the font's line, to begin with.
  atlas->width = std::clamp((pixelSize * 10 + 63) / 64 * 64, 64, MAX_ATLAS_SIDE);
  atlas->height =
      std::min(static_cast<int>(std::ceil((mAscent - mDescent) * atlas->scale)) + GLYPH_PADDING * 2 + 1,
               MAX_ATLAS_SIDE);
  atlas->coverage = std::make_shared<Coverage>();
  atlas->coverage->alpha.resize(static_cast<std::size_t>(atlas->width) *
                                static_cast<std::size_t>(atlas->height));
  // Only the coverage is read, under its lock: the texture may be made on any thread.
  atlas->texture = Texture::fromSource(
      atlas->width, atlas->height,
      [coverage = atlas->coverage] {
        std::lock_guard hold(coverage->lock);
        const std::size_t size = static_cast<std::size_t>(coverage->texture->width) *
                                 static_cast<std::size_t>(coverage->texture->height);
        std::vector<std::uint8_t> rgba(size * 4);
        for (std::size_t p = 0; p < size; ++p) {
          // White, with the coverage as alpha, so a colour multiplied in at drawing tints the
          // text.
          rgba[p * 4] = rgba[p * 4 + 1] = rgba[p * 4 + 2] = 255;
          rgba[p * 4 + 3] = coverage->alpha[p];
        }
        return rgba;
      },
      /*runsAnywhere=*/true);
  // The source reads this pointer, so it has to be set before the texture is first made.
  atlas->coverage->texture = atlas->texture.data();
  Atlas& ref = *atlas;
  mAtlases[pixelSize] = std::move(atlas);
  addGlyphs(ref, "?");  // what a character the atlas lacks shows as
  return ref;
}

// The caller must hold mLock. Bakes each character that has no picture yet, and returns false when
// one is in no font at all. Glyphs left out for lack of room do not make it false.
bool Font::addGlyphs(Atlas& atlas, std::string_view text) {
  bool added = false, allFound = true;
  const Fallbacks chain = fallbacks();
  std::unique_lock drawing(atlas.coverage->lock);
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = decodeUtf8(text, i);
    if (!bakeable(cp) || atlas.glyphs.count(cp)) continue;
    const Face face = faceFor(cp, chain);
    const int glyph = face.glyph;
    if (glyph == 0) {  // in no font: shown as '?' (and looked for again once a fallback comes)
      allFound = false;
      continue;
    }
    const stbtt_fontinfo& info = face.font->mInfo->font;
    // A fallback has its own units, so its scale is worked out anew for the same em size.
    const float scale =
        face.font == this ? atlas.scale : face.font->emScale(static_cast<float>(atlas.pixelSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    Atlas::Glyph placed;
    placed.width = std::max(0, x1 - x0);
    placed.height = std::max(0, y1 - y0);
    placed.offsetX = static_cast<float>(x0);
    // Measured from the baseline with y down, so it is negative for a glyph that rises above it.
    placed.offsetY = static_cast<float>(y0);
    if (placed.width > 0 && placed.height > 0) {
      const int boxW = placed.width + GLYPH_PADDING, boxH = placed.height + GLYPH_PADDING;
      if (boxW + GLYPH_PADDING > atlas.width) continue;  // wider than any atlas: left out
      // The row is full: the next shelf starts below the tallest glyph of this one.
      if (atlas.shelfX + boxW + GLYPH_PADDING > atlas.width) {
        atlas.shelfY += atlas.shelfHeight;
        atlas.shelfX = 0;
        atlas.shelfHeight = 0;
      }
      int needed = atlas.shelfY + boxH + GLYPH_PADDING;
      if (needed > MAX_ATLAS_SIDE) continue;  // the atlas is full: shown as '?'
      if (needed > atlas.height) {
        while (atlas.height < needed) atlas.height *= 2;
        atlas.height = std::min(atlas.height, MAX_ATLAS_SIDE);
        // Only the height grows. Rows are stored one after another at a fixed width, so the pixels
        // already drawn keep their places; a height of 30 that needs 70 goes to 60 and then 120.
        atlas.coverage->alpha.resize(
            static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height), 0);
      }
      placed.x = atlas.shelfX + GLYPH_PADDING;
      placed.y = atlas.shelfY + GLYPH_PADDING;
      stbtt_MakeGlyphBitmap(
          &info, atlas.coverage->alpha.data() + static_cast<std::size_t>(placed.y) * atlas.width + placed.x,
          placed.width, placed.height, atlas.width, scale, scale, glyph);
      // Moves by the glyph and one empty column: a first glyph 9 wide fills columns 1 to 9, and
      // the next starts at 11.
      atlas.shelfX += boxW;
      atlas.shelfHeight = std::max(atlas.shelfHeight, boxH);
    }
    // Glyphs without pixels, such as the space, are stored too, so they are not looked up again
    // for each text.
    atlas.glyphs[cp] = placed;
    added = true;
  }
  // The texture's source takes the coverage's lock under the texture's own: that one is taken after this.
  drawing.unlock();
  // Announced once for the whole text, however many glyphs were added.
  if (added) atlas.texture.sourceChanged(atlas.width, atlas.height);
  return allFound;
}

Texture Font::atlas(int pixelSize) {
  std::lock_guard hold(mLock);
  return atlasFor(pixelSize).texture;
}

TextLayout Font::layout(std::string_view text, float fontSize, float wrapWidth, int pixelSize,
                        TextAlign align) {
  if (text.empty() || fontSize <= 0 || pixelSize <= 0) return {};
  TextLayout out;
  bool allFound = true;
  {
    std::lock_guard hold(mLock);
    Atlas& atlas = atlasFor(pixelSize);
    allFound = addGlyphs(atlas, text);
    out = layoutOn(atlas, text, fontSize, wrapWidth, pixelSize, align);
  }
  // Called after mLock is released, so the callback may use this font.
  if (!allFound) noticeMissingGlyph();
  return out;
}

void Font::layoutOnAtlas(std::string_view text, float fontSize, float wrapWidth, int pixelSize,
                         TextAlign align, const CoverageUse& use) {
  if (text.empty() || fontSize <= 0 || pixelSize <= 0) return;
  std::unique_lock hold(mLock);
  Atlas& atlas = atlasFor(pixelSize);
  const bool allFound = addGlyphs(atlas, text);
  const TextLayout out = layoutOn(atlas, text, fontSize, wrapWidth, pixelSize, align);
  // Kept even if the atlas is dropped meanwhile; glyphs never move in it.
  const std::shared_ptr<Coverage> coverage = atlas.coverage;
  const int width = atlas.width;
  hold.unlock();
  if (!allFound) noticeMissingGlyph();
  // Held while `use` runs, so the pixels cannot be resized under it. `use` must not lay out text
  // on the same atlas, since adding glyphs takes this lock again.
  std::lock_guard reading(coverage->lock);
  use(out, coverage->alpha.data(), width);
}

TextLayout Font::layoutOn(const Atlas& atlas, std::string_view text, float fontSize, float wrapWidth,
                          int pixelSize, TextAlign align) const {
  TextLayout out;
  const Fallbacks chain = fallbacks();
  auto lines = breakLines(text, fontSize, wrapWidth);
  // Turns atlas pixels into font size units: at font size 20 and pixel size 40 it is 0.5, so a
  // picture 24 pixels wide gets a box 12 wide.
  float unitsPerPixel = fontSize / static_cast<float>(pixelSize);
  float blockWidth = 0;
  for (const Line& l : lines) blockWidth = std::max(blockWidth, l.width);
  float lineUnits = lineHeight(fontSize);
  out.size = {blockWidth, lineUnits * static_cast<float>(lines.size())};
  float baseline = mAscent * atlas.scale;  // pixels below the line's top
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    // Lines are aligned within the widest line, not within wrapWidth.
    float x = align == TextAlign::Left    ? 0
              : align == TextAlign::Right ? blockWidth - l.width
                                          : (blockWidth - l.width) / 2;
    float penX = x / unitsPerPixel;  // pixels
    float lineTop = lineUnits * static_cast<float>(li) / unitsPerPixel;
    std::size_t i = l.begin;
    while (i < l.end) {
      std::uint32_t cp = decodeUtf8(text, i);
      auto g = atlas.glyphs.find(cp);
      // A character without a picture in this atlas borrows the one of '?', which atlasFor bakes
      // first.
      if (g == atlas.glyphs.end()) g = atlas.glyphs.find('?');
      // A glyph without pixels gives no box, but the pen still moves on below.
      if (g != atlas.glyphs.end() && g->second.width > 0 && g->second.height > 0) {
        const Atlas::Glyph& glyph = g->second;
        const float w = static_cast<float>(glyph.width), h = static_cast<float>(glyph.height);
        PlacedGlyph placed;
        placed.box = {(penX + glyph.offsetX) * unitsPerPixel,
                      (lineTop + baseline + glyph.offsetY) * unitsPerPixel, w * unitsPerPixel,
                      h * unitsPerPixel};
        placed.atlasRegion = {static_cast<float>(glyph.x), static_cast<float>(glyph.y), w, h};
        out.glyphs.push_back(placed);
      }
      std::size_t peek = i;
      std::uint32_t next = i < l.end ? decodeUtf8(text, peek) : 0;
      // Measured at the pixel size because the pen is in pixels. The scale is linear in the size,
      // so this agrees with the widths breakLines found at fontSize.
      penX += advance(cp, next, static_cast<float>(pixelSize), chain);
    }
  }
  return out;
}

}  // namespace rummy::platform

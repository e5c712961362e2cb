/*
 * Measures and lays out a label in its own font or the default one, reusing the last layout while
 * its inputs stay equal.
 */
#include "platform/core/Text.h"

#include "platform/core/Object.h"

namespace rummy::platform {

Font* Text::resolvedFont() const {
  if (font) return font.get();
  return Font::defaultFont().get();
}

Vec2 Text::preferredSize() const {
  Font* f = resolvedFont();
  if (!f) return {};
  return f->measure(text, fontSize, wrap ? object().size().x : 0);
}

const TextLayout& Text::cachedLayout(Font& f, int pixelSize) const {
  // Without `wrap` the width enters as 0, so resizing the object forces a new layout only while
  // wrapping.
  LayoutKey key{text,      &f,   Font::fallbackGeneration(), fontSize, wrap ? object().size().x : 0,
                pixelSize, align};
  if (!(key == mLayoutKey)) {
    mLayout = f.layout(text, fontSize, key.wrapWidth, pixelSize, align);
    mLayoutKey = std::move(key);
  }
  return mLayout;
}

}  // namespace rummy::platform

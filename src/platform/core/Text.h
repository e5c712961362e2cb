#pragma once
// A text label in its object's rectangle, aligned horizontally and vertically inside it (centred on the
// origin when the object has no size). `preferredSize()` is the measured size of the text, which the
// Toast uses to fit its bubble. Lines break at '\n' and, when `wrap` is on, at the rectangle's width.

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Font.h"
#include "platform/core/Math.h"

namespace rummy::platform {

class Text : public Component {
 public:
  Text() : Component(ComponentRole::Text) {}

  std::string text;
  float fontSize = 32;  // em size in canvas units
  Color color = colors::WHITE;
  TextAlign align = TextAlign::Center;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
  bool wrap = false;
  bool raycastTarget = false;
  std::shared_ptr<Font> font;  // the engine's default font when empty

  void setText(std::string value) { text = std::move(value); }
  // Width and height of the laid out text in canvas units (0 x 0 without a font).
  Vec2 preferredSize() const;
  Font* resolvedFont() const;
  // The layout for drawing at `pixelSize`, kept until the text or its settings change.
  const TextLayout& cachedLayout(Font& font, int pixelSize) const;

 private:
  struct LayoutKey {
    std::string text;
    const Font* font = nullptr;
    std::uint64_t fallbacks = 0;  // a fallback font that came since draws more of the text
    float fontSize = 0, wrapWidth = 0;
    int pixelSize = 0;
    TextAlign align = TextAlign::Center;
    bool operator==(const LayoutKey&) const = default;
  };
  mutable LayoutKey mLayoutKey;
  mutable TextLayout mLayout;
};

}  // namespace rummy::platform

/*
 * Builds interface objects under a given parent and returns the new object for further changes.
 * The plain builders add a child, set its size and position and attach one component; dialogs and
 * buttons are put together from those, with positions relative to their own object. Children get
 * fixed names such as "bg", "title" and "label".
 */
#include "art/Widgets.h"

#include "art/ArtFonts.h"
#include "art/ArtTextures.h"
#include "art/TablePainter.h"
#include "platform/core/Button.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"

namespace rummy::art {

using platform::Object;

Object& Widgets::picture(Object& parent, std::string name, std::string_view pictureName, platform::Vec2 size,
                         platform::Vec3 position) {
  Object& o = parent.addChild(std::move(name));
  o.setSize(size);
  o.setLocalPosition(position);
  o.addComponent<platform::Image>().sprite = ArtTextures::sprite(pictureName);
  return o;
}

Object& Widgets::panel(Object& parent, std::string name, platform::Color color, platform::Vec2 size,
                       platform::Vec3 position, float cornerRadius) {
  Object& o = parent.addChild(std::move(name));
  o.setSize(size);
  o.setLocalPosition(position);
  auto& image = o.addComponent<platform::Image>();
  image.color = color;
  // A radius of zero or less leaves the image's default shape.
  if (cornerRadius > 0) {
    image.shape = platform::ShapeKind::RoundedRectangle;
    image.cornerRadius = cornerRadius;
  }
  return o;
}

Object& Widgets::label(Object& parent, std::string name, std::string text, float fontSize,
                       platform::Color color, platform::Vec2 size, platform::Vec3 position) {
  Object& o = parent.addChild(std::move(name));
  o.setSize(size);
  o.setLocalPosition(position);
  auto& t = o.addComponent<platform::Text>();
  t.setText(std::move(text));
  t.fontSize = fontSize;
  t.color = color;
  return o;
}

Object& Widgets::dialogPanel(Object& parent, std::string name, platform::Vec2 size,
                             const std::string& title) {
  Object& panel = parent.addChild(std::move(name));
  panel.setSize(size);
  picture(panel, "bg", TablePictures::DIALOG_PANEL, size);
  // Positions count from the panel's centre with y up. At height 500 the band is 100 tall, so its
  // middle is 250 - 50 = 200. It uses the painter's share, so the title follows the painted band.
  const float bandCentre = size.y / 2 - size.y * TablePainter::DIALOG_HEADER_SHARE / 2;
  label(panel, "title", title, 46, platform::colors::WHITE, {size.x - 80, 80}, {0, bandCentre, 0});
  return panel;
}

Object& Widgets::button(Object& parent, std::string name, std::string text, std::string_view pictureName,
                        platform::Vec2 size, platform::Vec3 position, std::function<void()> onClick) {
  Object& o = picture(parent, std::move(name), pictureName, size, position);
  auto& button = o.addComponent<platform::Button>();
  // Calling an empty std::function throws, so a button without an action gets no handler.
  if (onClick) button.onClick.add([action = std::move(onClick)] { action(); });
  // The label sits a little above the centre: the picture's lower edge is its shadow.
  shadowedLabel(o, "label", std::move(text), size.y * 0.42f, platform::colors::WHITE, size,
                {0, size.y * 0.03f, 0}, 2.5f);
  return o;
}

// Returns only the front label. A caller that later changes its text must also change the sibling
// named with "_shadow", or the old words stay visible behind it.
Object& Widgets::shadowedLabel(Object& parent, std::string name, std::string text, float fontSize,
                               platform::Color color, platform::Vec2 size, platform::Vec3 position,
                               float shadowOffset) {
  // Uses copies of name and text, because the next call moves them away; the shadow must be made
  // first.
  Object& shadow = label(parent, name + "_shadow", text, fontSize, platform::Color{0, 0, 0, 0.45f}, size,
                         {position.x + shadowOffset, position.y - shadowOffset, position.z});
  Object& front = label(parent, std::move(name), std::move(text), fontSize, color, size, position);
  // Shadowed labels are headings and button captions: they read best in the bold face.
  shadow.getComponent<platform::Text>()->font = ArtFonts::bold();
  // The pointer needs no null check, since label has just added the Text component.
  front.getComponent<platform::Text>()->font = ArtFonts::bold();
  return front;
}

}  // namespace rummy::art

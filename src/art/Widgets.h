#pragma once
// Interface pieces made from the art: pictures, labels and buttons with a label, as the scene builders
// use them. Sizes and positions are canvas units relative to the parent's centre, y up.

#include <functional>
#include <string>
#include <string_view>

#include "art/ArtCatalogue.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace rummy::art {

class Widgets {
 public:
  // An object showing a catalogued picture.
  static platform::Object& picture(platform::Object& parent, std::string name, std::string_view pictureName,
                                   platform::Vec2 size, platform::Vec3 position = {});
  // An object filled with a plain colour (a rectangle, or rounded with `cornerRadius`).
  static platform::Object& panel(platform::Object& parent, std::string name, platform::Color color,
                                 platform::Vec2 size, platform::Vec3 position = {}, float cornerRadius = 0);
  static platform::Object& label(platform::Object& parent, std::string name, std::string text, float fontSize,
                                 platform::Color color, platform::Vec2 size, platform::Vec3 position = {});
  // A button picture with a centred label; `onClick` runs on a tap. The label object is named "label" (its
  // shadow "label_shadow").
  static platform::Object& button(platform::Object& parent, std::string name, std::string text,
                                  std::string_view pictureName, platform::Vec2 size, platform::Vec3 position,
                                  std::function<void()> onClick);
  // A dialog's panel of `size` (its own size too) with `title` centred in its header band; the caller
  // places it.
  static platform::Object& dialogPanel(platform::Object& parent, std::string name, platform::Vec2 size,
                                       const std::string& title);
  // A bold label with a soft drop shadow: a dark copy named `name` + "_shadow" just below and right of it.
  static platform::Object& shadowedLabel(platform::Object& parent, std::string name, std::string text,
                                         float fontSize, platform::Color color, platform::Vec2 size,
                                         platform::Vec3 position, float shadowOffset);
};

}  // namespace rummy::art

#pragma once
// Lays the active children of its object out in a row in sibling order: each takes its preferred width
// (LayoutElement, else its own size), separated by `spacing`, inside the object's rectangle less the
// padding; extra width goes to children with a flexible width, or else the row is placed by `align`.
// Children are centred vertically. Runs every frame before drawing while enabled; switching the component
// off leaves the children where they are (a hand whose cards are then placed by slot).

#include "platform/core/Component.h"
#include "platform/core/Font.h"

namespace rummy::platform {

class HorizontalLayoutGroup : public Component {
 public:
  HorizontalLayoutGroup() : Component(ComponentRole::LayoutGroup) {}

  float spacing = 0;
  float paddingLeft = 0, paddingRight = 0;
  TextAlign align = TextAlign::Center;
  bool controlChildWidth = false;  // give each child its laid out width as its size

  // Positions the children now.
  void layout();
};

}  // namespace rummy::platform

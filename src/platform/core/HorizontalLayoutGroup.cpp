/*
 * Places a row in two passes: the first collects the participating children and their wished
 * widths, the second assigns positions from left to right after any spare width has been shared
 * out.
 */
#include "platform/core/HorizontalLayoutGroup.h"

#include <vector>

#include "platform/core/LayoutElement.h"
#include "platform/core/Object.h"

namespace rummy::platform {

void HorizontalLayoutGroup::layout() {
  struct Item {
    Object* object;
    float width;
    float flexible;
  };
  std::vector<Item> items;
  for (Object* c : object().children()) {
    if (!c->activeSelf()) continue;
    auto* element = c->getComponent<LayoutElement>();
    // Only an active, enabled element counts; a disabled one neither excludes the child nor
    // supplies widths.
    if (element && element->isActiveAndEnabled() && element->ignoreLayout) continue;
    bool useElement = element && element->isActiveAndEnabled();
    float width = useElement && element->preferredWidth >= 0 ? element->preferredWidth : c->size().x;
    float flexible = useElement && element->flexibleWidth > 0 ? element->flexibleWidth : 0;
    items.push_back({c, width, flexible});
  }
  if (items.empty()) return;
  float total = spacing * static_cast<float>(items.size() - 1);
  float flexibleSum = 0;
  for (const Item& i : items) {
    total += i.width;
    flexibleSum += i.flexible;
  }
  float inner = object().size().x - paddingLeft - paddingRight;
  // With inner 380, widths 100 and 100, spacing 20 and only the second flexible, extra is 160: the
  // second becomes 260 and the row fills 380. A row that is too wide is never shrunk.
  if (flexibleSum > 0 && inner > total) {
    float extra = inner - total;
    for (Item& i : items) i.width += extra * i.flexible / flexibleSum;
    total = inner;
  }
  float left = -object().size().x / 2 + paddingLeft;
  float x = align == TextAlign::Left    ? left
            : align == TextAlign::Right ? object().size().x / 2 - paddingRight - total
                                        : left + (inner - total) / 2;
  for (const Item& i : items) {
    Vec3 p = i.object->localPosition();
    // Positions are child centres measured from the parent's centre, hence the half width.
    i.object->setLocalPosition({x + i.width / 2, 0, p.z});
    if (controlChildWidth) i.object->setSize({i.width, i.object->size().y});
    x += i.width + spacing;
  }
}

}  // namespace rummy::platform

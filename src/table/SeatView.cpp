/*
 * Clears a seat for reuse, destroying the scene objects of its cards before the base class resets
 * its own state.
 */
#include "table/SeatView.h"

#include <algorithm>
#include <vector>

namespace rummy::table {

void SeatView::reset() {
  std::vector<platform::Object*> objects;
  auto collect = [&objects](const std::vector<CardRef>& cards) {
    for (const CardRef& card : cards) {
      if (!card) continue;
      platform::Object* object = &card->object();
      // A card may be in both lists; keeping each object once prevents destroying it twice.
      if (std::find(objects.begin(), objects.end(), object) == objects.end()) objects.push_back(object);
    }
  };
  collect(mCards);
  collect(mGroupedCards);
  for (platform::Object* object : objects) object->destroyImmediate();
  rummy::BasicPlayer<CardRef>::reset();
}

}  // namespace rummy::table

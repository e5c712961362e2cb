#pragma once
// What one seat of a table may see of the round's events, when a server runs the round and each device is
// sent its own seat's view: its own hand and draws, and every public move. A card that goes into another
// seat's hand from the closed deck, any card put into the closed deck (a refill's new order) and another
// seat's face-down show card travel without their face. Another seat's reordering and grouping is not
// sent at all.

#include <variant>
#include <vector>

#include "round/Events.h"

namespace rummy::round {

// A card moved whose face this seat may not see.
struct HiddenCardMoved {
  Place from;
  Place to;
  int index = 0;
};

// Another seat showed; its show card lies face down.
struct HiddenShowStarted {
  int seat = 0;
};

using SeenEvent = std::variant<Event, HiddenCardMoved, HiddenShowStarted>;

// The events of one outcome as `seat` may see them, in their order.
std::vector<SeenEvent> seenBy(int seat, const std::vector<Event>& events);

}  // namespace rummy::round

/*
 * Turns a list of round events into what one seat may know, in one pass that keeps their order.
 * Each event goes on whole, is swapped for a faceless counterpart or is dropped. For card moves,
 * the two places alone decide.
 */
#include "round/SeatSight.h"

#include <type_traits>

namespace rummy::round {

namespace {

bool isPublic(const Place& place) {
  return place.zone == Zone::OpenPile || place.zone == Zone::CutJoker;
}

bool isSeats(const Place& place, int seat) {
  return (place.zone == Zone::Hand || place.zone == Zone::ShowCard) && place.seat == seat;
}

bool seesFace(int seat, const CardMoved& moved) {
  // The closed deck's order is nobody's to see, not even of cards that were face up before a refill.
  if (moved.to.zone == Zone::ClosedDeck) return false;
  // Must precede the show card test, or a seat would lose sight of its own show card.
  if (isSeats(moved.to, seat) || isSeats(moved.from, seat)) return true;
  if (moved.to.zone == Zone::ShowCard) return false;
  // For seat 1, seat 2's draw from the closed deck is hidden, but its pick from the open pile is
  // seen.
  return isPublic(moved.to) || isPublic(moved.from);
}

}  // namespace

std::vector<SeenEvent> seenBy(int seat, const std::vector<Event>& events) {
  std::vector<SeenEvent> seen;
  seen.reserve(events.size());
  for (const Event& event : events) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, CardMoved>) {
            if (seesFace(seat, e))
              seen.emplace_back(event);
            else
              seen.emplace_back(HiddenCardMoved{e.from, e.to, e.index});
          } else if constexpr (std::is_same_v<E, ShowStarted>) {
            if (e.seat == seat)
              seen.emplace_back(event);
            else
              seen.emplace_back(HiddenShowStarted{e.seat});
          } else if constexpr (std::is_same_v<E, HandReordered> || std::is_same_v<E, HandGrouped>) {
            // Adds nothing for other seats, so the result can be shorter than `events`.
            if (e.seat == seat) seen.emplace_back(event);
          } else {
            // Any event type without its own branch reaches every seat whole.
            seen.emplace_back(event);
          }
        },
        event);
  }
  return seen;
}

}  // namespace rummy::round

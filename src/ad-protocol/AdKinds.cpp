/*
 * Maps advert kinds and events to their text names and back. The parsers walk the ALL_ arrays and
 * compare with nameOf, so each spelling lives once, in a switch, and a new enumerator needs both a
 * case and an array entry.
 */
#include "ad-protocol/AdKinds.h"

namespace rummy::ads {

std::string_view nameOf(AdKind kind) {
  switch (kind) {
    case AdKind::Banner:
      return "banner";
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Rewarded:
      return "rewarded";
  }
  return "banner";
}

std::string_view nameOf(AdEvent event) {
  switch (event) {
    case AdEvent::Impression:
      return "impression";
    case AdEvent::Completion:
      return "completion";
    case AdEvent::Click:
      return "click";
  }
  return "impression";
}

// The match is exact: "Banner" or an empty name gives nullopt.
std::optional<AdKind> parseKind(std::string_view name) {
  for (AdKind kind : ALL_KINDS)
    if (nameOf(kind) == name) return kind;
  return std::nullopt;
}

std::optional<AdEvent> parseEvent(std::string_view name) {
  for (AdEvent event : ALL_EVENTS)
    if (nameOf(event) == name) return event;
  return std::nullopt;
}

bool happensTo(AdEvent event, AdKind kind) {
  return event != AdEvent::Completion || kind == AdKind::Rewarded;
}

}  // namespace rummy::ads

#pragma once
// The three kinds of house advert and the three things a client reports having seen, with the names the
// HTTP interface and the event table use.

#include <array>
#include <optional>
#include <string_view>

namespace rummy::ads {

enum class AdKind { Banner, Interstitial, Rewarded };
enum class AdEvent { Impression, Completion, Click };

constexpr std::array<AdKind, 3> ALL_KINDS = {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded};
constexpr std::array<AdEvent, 3> ALL_EVENTS = {AdEvent::Impression, AdEvent::Completion, AdEvent::Click};

std::string_view nameOf(AdKind kind);
std::string_view nameOf(AdEvent event);
std::optional<AdKind> parseKind(std::string_view name);
std::optional<AdEvent> parseEvent(std::string_view name);
// Only a rewarded advert can be watched to its end.
bool happensTo(AdEvent event, AdKind kind);

}  // namespace rummy::ads

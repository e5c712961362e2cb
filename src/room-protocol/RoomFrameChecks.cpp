/*
 * Walks a decoded frame field by field and reports whether its strings are valid protocol text and
 * its key lists free of duplicates. The visitor picks the concrete frame, layout::fields feeds
 * each field to Checker, and overload resolution selects the check; records and lists lead back
 * into the same Checker. The verdicts gather in one FrameCheck whose flags only ever turn from
 * true to false.
 */
#include "room-protocol/RoomFrameChecks.h"

#include "room-protocol/RoomFrameLayouts.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace rummy::roomprotocol {
namespace {

// Bytes 0x80..0xBF continue a sequence; a lead byte says how many follow and bounds the first of them.
struct Lead {
  int following;
  unsigned char lowest;   // the smallest second byte: refuses overlong forms
  unsigned char highest;  // the largest second byte: refuses surrogates and values past U+10FFFF
};

// E0 and ED are tested ahead of the wider E1..EF case because ED lies inside that range and needs
// its tighter limit. Stray continuation bytes, C0, C1 and F5..FF fall through to -1.
Lead leadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {-1, 0, 0};
}

template <class Keys>
bool unique(Keys keys) {
  // The list is taken by value, so sorting leaves the frame's own order alone and brings equal
  // keys next to each other.
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

struct Checker {
  FrameCheck result;

  void text(std::string_view value) {
    if (result.textValid && !isProtocolText(value)) result.textValid = false;
  }

  void operator()(std::uint8_t) {}
  void operator()(std::uint16_t) {}
  void operator()(std::uint32_t) {}
  void operator()(const std::string& value) { text(value); }
  // Without this overload the list template below would visit the opaque bytes one at a time.
  void operator()(const std::vector<std::uint8_t>&) {}

  void operator()(const PropertyList& list) {
    std::vector<std::string_view> keys;
    keys.reserve(list.size());
    for (const auto& [key, value] : list) {
      text(key);
      text(value);
      keys.push_back(key);
    }
    if (!unique(std::move(keys))) result.listKeysUnique = false;
  }

  // Being no template, this wins over the general list overload, which would check the texts but
  // miss a repeated key.
  void operator()(const std::vector<std::string>& keys) {
    for (const auto& key : keys) text(key);
    if (!unique(std::vector<std::string_view>(keys.begin(), keys.end()))) result.listKeysUnique = false;
  }

  void operator()(const PropertyUpdate& update) {
    std::vector<std::string_view> keys;
    keys.reserve(update.size());
    for (const auto& change : update) {
      text(change.key);
      if (change.value) text(*change.value);
      keys.push_back(change.key);
    }
    if (!unique(std::move(keys))) result.updateKeysUnique = false;
  }

  template <class Item>
  void operator()(const std::vector<Item>& list) {
    for (const auto& item : list) (*this)(item);
  }

  // A record inside a frame is unfolded through its own layout, so its strings and lists get the
  // same checks.
  template <class Nested>
  requires std::is_class_v<Nested>
  void operator()(const Nested& nested) { layout::fields(*this, nested); }
};

template <class Frames>
FrameCheck checkAny(const Frames& frame) {
  Checker checker;
  std::visit([&](const auto& f) { layout::fields(checker, f); }, frame);
  return checker.result;
}

}  // namespace

bool isProtocolText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0) return false;
    if (byte < 0x80) {
      ++i;
      continue;
    }
    const Lead lead = leadOf(byte);
    // The lead byte itself counts among the bytes left, hence `<=`: E2 82 at the end of the text
    // leaves 2 bytes with 2 still to follow, and is refused before text[i + 2] is touched.
    if (lead.following < 0 || text.size() - i <= static_cast<std::size_t>(lead.following)) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < lead.lowest || second > lead.highest) return false;
    // Only the second byte has limits that depend on the lead; later ones just need the top bits
    // 10.
    for (int k = 2; k <= lead.following; ++k) {
      if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
    }
    i += 1 + static_cast<std::size_t>(lead.following);
  }
  return true;
}

FrameCheck checkFrame(const ClientFrame& frame) {
  return checkAny(frame);
}

FrameCheck checkFrame(const ServerFrame& frame) {
  return checkAny(frame);
}

}  // namespace rummy::roomprotocol

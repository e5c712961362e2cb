#pragma once
// What a receiver checks of a decoded frame beyond its layout: every string of the protocol (versions,
// names, nicknames, property keys and values, call names, messages) is UTF-8 without NUL, and no list
// names a key twice. The remote calls' arguments are opaque and not looked at.

#include "room-protocol/RoomFrames.h"

#include <string_view>

namespace rummy::roomprotocol {

// Valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) holding no NUL byte.
bool isProtocolText(std::string_view text);

struct FrameCheck {
  bool textValid = true;         // every string is protocol text
  bool listKeysUnique = true;    // no property list or key list holds a key twice
  bool updateKeysUnique = true;  // no property update names a key twice
};

FrameCheck checkFrame(const ClientFrame& frame);
FrameCheck checkFrame(const ServerFrame& frame);

}  // namespace rummy::roomprotocol

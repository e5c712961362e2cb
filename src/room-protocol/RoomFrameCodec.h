#pragma once
// Encoder and decoder of the room protocol's frames, both directions, for both ends. Decoding is
// bounds-checked: a truncated frame, trailing bytes, an unknown opcode or an unknown property kind yields no
// frame and an error text; it never reads past the input or allocates more than the input can hold. A
// decoded frame encodes back to the same bytes.

#include "room-protocol/RoomFrames.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rummy::roomprotocol {

// Nothing when a field does not fit its length prefix (a string over 65535 bytes, over 65535 entries).
std::optional<std::vector<std::uint8_t>> encodeFrame(const ClientFrame& frame);
std::optional<std::vector<std::uint8_t>> encodeFrame(const ServerFrame& frame);

// Nothing, and `error` says why, when the bytes are not exactly one well-formed frame.
std::optional<ServerFrame> decodeServerFrame(std::span<const std::uint8_t> bytes, std::string& error);
std::optional<ClientFrame> decodeClientFrame(std::span<const std::uint8_t> bytes, std::string& error);

// Whether a client frame has this opcode.
bool isClientOpcode(std::uint8_t opcode);

// The protocol's name of an opcode ("JOINED"), or "0x42" for one it does not define.
std::string opcodeName(std::uint8_t opcode);

}  // namespace rummy::roomprotocol

#pragma once
// Encoder and decoder of the table messages, both directions. Each message starts with the table protocol's
// version and its kind. Decoding is bounds-checked and checks every value against what a round can hold
// (seats 1 to 4, real cards, known zones and event kinds, finite turn times): anything else, a truncated
// message or trailing bytes gives no message and an error text. A decoded message encodes back to the
// same bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "room-protocol/TableMessages.h"

namespace rummy::roomprotocol {

// Nothing when a value does not fit the wire (over 255 list entries, a deadline that is not finite).
std::optional<std::vector<std::uint8_t>> encodeTableRequest(const TableRequest& request);
std::optional<std::vector<std::uint8_t>> encodeTableUpdate(const TableUpdate& update);

std::optional<TableRequest> decodeTableRequest(std::span<const std::uint8_t> bytes, std::string& error);
std::optional<TableUpdate> decodeTableUpdate(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace rummy::roomprotocol

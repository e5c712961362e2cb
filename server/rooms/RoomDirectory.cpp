#include "RoomDirectory.h"

namespace rummy::rooms {

std::size_t listingBytes(const RoomSummary& room) {
  // name, user count, maxUsers, flags, then the properties' count and each key and value with its length
  std::size_t bytes = 2 + room.name.size() + 3 + 2;
  for (const auto& [key, value] : room.lobbyProperties) bytes += 4 + key.size() + value.size();
  return bytes;
}

}  // namespace rummy::rooms

#include "RoomDirectory.h"

namespace rummy::rooms {

std::size_t listingBytes(const RoomSummary& room) {
  // name, user count, maxUsers, flags, then the properties' count and each key and value with its length
  std::size_t bytes = 2 + room.name.size() + 3 + 2;
  for (const auto& [key, value] : room.lobbyProperties) bytes += 4 + key.size() + value.size();
  return bytes;
}

bool RoomPageBuilder::add(RoomSummary room, std::uint64_t sequence) {
  if (mPage.rooms.size() >= ROOM_LIST_PAGE_ROOMS) return false;
  const std::size_t bytes = mBytes + listingBytes(room);
  if (!mPage.rooms.empty() && bytes > ROOM_LIST_PAGE_BYTES) return false;
  mBytes = bytes;
  mLast = sequence;
  mPage.rooms.push_back(std::move(room));
  return true;
}

RoomPage RoomPageBuilder::finish(bool more) && {
  if (more && !mPage.rooms.empty()) mPage.next = static_cast<std::uint32_t>(mLast);
  return std::move(mPage);
}

}  // namespace rummy::rooms

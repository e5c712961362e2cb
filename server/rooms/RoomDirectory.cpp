#include "RoomDirectory.h"

namespace rummy::rooms {

RoomDirectory::RoomDirectory(const RoomLimits& limits, RoomMetrics& metrics)
    : mLimits(limits), mMetrics(metrics) {}

std::shared_ptr<Room> RoomDirectory::findLocked(const std::string& appVersion,
                                                const std::string& name) const {
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return nullptr;
  auto found = lobby->second.byName.find(name);
  return found == lobby->second.byName.end() ? nullptr : found->second;
}

Admission RoomDirectory::createLocked(const std::string& appVersion, RoomSettings settings) {
  if (mRoomCount >= mLimits.maxRooms) return {nullptr, false, ErrorCode::TOO_MANY_ROOMS};
  // No room's position cuts to 0, the list's "from the oldest".
  if (static_cast<std::uint32_t>(mNextSequence) == 0) ++mNextSequence;
  const std::uint64_t sequence = mNextSequence++;
  auto room = std::make_shared<Room>(appVersion, std::move(settings), sequence, *this, mLimits, mMetrics);
  Lobby& lobby = mLobbies[appVersion];
  lobby.byName.emplace(room->name(), room);
  ++mRoomCount;
  ++mMetrics.rooms;
  room->mAdmitUsers = 1;
  refreshLocked(lobby, *room);
  return {room, true, {}};
}

Admission RoomDirectory::admitLocked(const std::shared_ptr<Room>& room) {
  if (!room->mAdmitOpen) return {nullptr, false, ErrorCode::ROOM_CLOSED};
  if (room->mAdmitUsers >= room->maxUsers()) return {nullptr, false, ErrorCode::ROOM_FULL};
  ++room->mAdmitUsers;
  refreshLocked(mLobbies.at(room->appVersion()), *room);
  return {room, false, {}};
}

// Files the room where it now belongs: in the room list when visible, in the index when joinable.
void RoomDirectory::refreshLocked(Lobby& lobby, Room& room) {
  if (room.mListed && room.mAdmitVisible) {
    lobby.visible.emplace(room.sequence(), &room);
  } else {
    lobby.visible.erase(room.sequence());
  }
  const bool joinable =
      room.mListed && room.mAdmitOpen && room.mAdmitVisible && room.mAdmitUsers < room.maxUsers();
  if (joinable == room.mAdmitJoinable) return;
  room.mAdmitJoinable = joinable;
  if (joinable) {
    lobby.joinable.add(room);
  } else {
    lobby.joinable.remove(room);
  }
}

Admission RoomDirectory::create(const std::string& appVersion, RoomSettings settings) {
  std::lock_guard lock(mMutex);
  if (findLocked(appVersion, settings.name)) return {nullptr, false, ErrorCode::ROOM_EXISTS};
  return createLocked(appVersion, std::move(settings));
}

Admission RoomDirectory::join(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mMutex);
  auto room = findLocked(appVersion, name);
  if (!room) return {nullptr, false, ErrorCode::ROOM_NOT_FOUND};
  return admitLocked(room);
}

Admission RoomDirectory::joinOrCreate(const std::string& appVersion, RoomSettings settings) {
  std::lock_guard lock(mMutex);
  if (auto room = findLocked(appVersion, settings.name)) return admitLocked(room);
  return createLocked(appVersion, std::move(settings));
}

Admission RoomDirectory::joinRandom(const std::string& appVersion, unsigned maxUsers,
                                    const Properties& filter) {
  std::lock_guard lock(mMutex);
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return {nullptr, false, ErrorCode::NO_MATCH};
  Room* room = lobby->second.joinable.oldestMatch(maxUsers, filter);
  if (room == nullptr) return {nullptr, false, ErrorCode::NO_MATCH};
  return admitLocked(room->shared_from_this());
}

namespace {

// A room's entry in ROOM_LIST: name, user count, maxUsers, flags and the lobby properties.
std::size_t listingBytes(const Room& room) {
  std::size_t bytes = 2 + room.name().size() + 3 + 2;
  for (const auto& [key, value] : room.lobbyProperties()) bytes += 4 + key.size() + value.size();
  return bytes;
}

}  // namespace

std::uint64_t RoomDirectory::positionLocked(std::uint32_t cursor) const {
  if (cursor == 0) return 0;
  const std::uint64_t newest = mNextSequence - 1;
  const std::uint32_t back = static_cast<std::uint32_t>(newest) - cursor;
  return back > newest ? 0 : newest - back;
}

RoomPage RoomDirectory::list(const std::string& appVersion, std::uint32_t after) const {
  RoomPage page;
  std::lock_guard lock(mMutex);
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return page;
  const auto& visible = lobby->second.visible;
  std::size_t bytes = 0;
  auto it = visible.upper_bound(positionLocked(after));
  for (; it != visible.end() && page.rooms.size() < ROOM_LIST_PAGE_ROOMS; ++it) {
    const Room& room = *it->second;
    bytes += listingBytes(room);
    if (!page.rooms.empty() && bytes > ROOM_LIST_PAGE_BYTES) break;
    const std::uint8_t flags = (room.mAdmitOpen ? room_flag::OPEN : 0) | room_flag::VISIBLE;
    page.rooms.push_back({room.name(), room.mAdmitUsers, room.maxUsers(), flags, room.lobbyProperties()});
  }
  if (it != visible.end()) page.next = static_cast<std::uint32_t>(std::prev(it)->first);
  return page;
}

void RoomDirectory::release(Room& room) {
  std::lock_guard lock(mMutex);
  if (room.mAdmitUsers > 0) --room.mAdmitUsers;
  Lobby& lobby = mLobbies.at(room.appVersion());
  if (room.mAdmitUsers == 0 && room.mListed) {
    // The last user left and no join is on its way (joins reserve under this lock): the room ends.
    room.mListed = false;
    refreshLocked(lobby, room);
    --mRoomCount;
    --mMetrics.rooms;
    auto self = room.shared_from_this();  // the lobby's reference may be the last
    lobby.byName.erase(room.name());
    if (lobby.byName.empty()) mLobbies.erase(room.appVersion());
    return;
  }
  refreshLocked(lobby, room);
}

void RoomDirectory::updateState(Room& room, bool open, bool visible) {
  std::lock_guard lock(mMutex);
  room.mAdmitOpen = open;
  room.mAdmitVisible = visible;
  if (room.mListed) refreshLocked(mLobbies.at(room.appVersion()), room);
}

}  // namespace rummy::rooms

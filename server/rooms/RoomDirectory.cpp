#include "RoomDirectory.h"

namespace rummy::rooms {

RoomDirectory::RoomDirectory(boost::asio::io_context& context, const RoomLimits& limits, RoomMetrics& metrics)
    : mContext(context), mLimits(limits), mMetrics(metrics) {}

std::shared_ptr<Room> RoomDirectory::findLocked(const std::string& appVersion,
                                                const std::string& name) const {
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return nullptr;
  auto found = lobby->second.byName.find(name);
  return found == lobby->second.byName.end() ? nullptr : found->second;
}

Admission RoomDirectory::createLocked(const std::string& appVersion, RoomSettings settings) {
  if (mRoomCount >= mLimits.maxRooms) return {nullptr, false, ErrorCode::TOO_MANY_ROOMS};
  const std::uint64_t sequence = mNextSequence++;
  auto room =
      std::make_shared<Room>(mContext, appVersion, std::move(settings), sequence, *this, mLimits, mMetrics);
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

std::vector<RoomSummary> RoomDirectory::list(const std::string& appVersion, std::size_t max) const {
  std::vector<RoomSummary> out;
  std::lock_guard lock(mMutex);
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return out;
  for (const auto& [sequence, room] : lobby->second.visible) {
    if (out.size() >= max) break;
    const std::uint8_t flags = (room->mAdmitOpen ? room_flag::OPEN : 0) | room_flag::VISIBLE;
    out.push_back({room->name(), room->mAdmitUsers, room->maxUsers(), flags, room->lobbyProperties()});
  }
  return out;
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

#include "RoomDirectory.h"

#include <algorithm>

namespace rummy::rooms {

RoomDirectory::RoomDirectory(const RoomLimits& limits, RoomMetrics& metrics)
    : mLimits(limits), mMetrics(metrics) {}

std::string RoomDirectory::keyOf(const std::string& appVersion, const std::string& name) {
  std::string key;
  key.reserve(appVersion.size() + 1 + name.size());
  key.append(appVersion).push_back('\0');
  key.append(name);
  return key;
}

Admission RoomDirectory::createLocked(const std::string& appVersion, RoomSettings settings) {
  if (mRooms.size() >= mLimits.maxRooms) return {nullptr, false, ErrorCode::TOO_MANY_ROOMS};
  const std::string key = keyOf(appVersion, settings.name);
  const std::uint64_t sequence = mNextSequence++;
  auto room = std::make_shared<Room>(appVersion, std::move(settings), sequence, *this, mLimits, mMetrics);
  mRooms.emplace(key, room);
  mLobbies[appVersion].rooms.emplace(sequence, room.get());
  ++mMetrics.rooms;
  room->mAdmitUsers = 1;
  refreshLocked(*room);
  return {room, true, {}};
}

Admission RoomDirectory::admitLocked(const std::shared_ptr<Room>& room) {
  if (!room->mAdmitOpen) return {nullptr, false, ErrorCode::ROOM_CLOSED};
  if (room->mAdmitUsers >= room->maxUsers()) return {nullptr, false, ErrorCode::ROOM_FULL};
  ++room->mAdmitUsers;
  refreshLocked(*room);
  return {room, false, {}};
}

void RoomDirectory::refreshLocked(Room& room) {
  Lobby& lobby = mLobbies[room.appVersion()];
  const bool joinable =
      room.mListed && room.mAdmitOpen && room.mAdmitVisible && room.mAdmitUsers < room.maxUsers();
  if (joinable) {
    lobby.joinable.emplace(room.sequence(), &room);
  } else {
    lobby.joinable.erase(room.sequence());
  }
}

Admission RoomDirectory::create(const std::string& appVersion, RoomSettings settings) {
  std::lock_guard lock(mMutex);
  if (mRooms.count(keyOf(appVersion, settings.name))) return {nullptr, false, ErrorCode::ROOM_EXISTS};
  return createLocked(appVersion, std::move(settings));
}

Admission RoomDirectory::join(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mMutex);
  auto found = mRooms.find(keyOf(appVersion, name));
  if (found == mRooms.end()) return {nullptr, false, ErrorCode::ROOM_NOT_FOUND};
  return admitLocked(found->second);
}

Admission RoomDirectory::joinOrCreate(const std::string& appVersion, RoomSettings settings) {
  std::lock_guard lock(mMutex);
  auto found = mRooms.find(keyOf(appVersion, settings.name));
  if (found != mRooms.end()) return admitLocked(found->second);
  return createLocked(appVersion, std::move(settings));
}

Admission RoomDirectory::joinRandom(const std::string& appVersion, unsigned maxUsers,
                                    const Properties& filter) {
  std::lock_guard lock(mMutex);
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return {nullptr, false, ErrorCode::NO_MATCH};
  for (const auto& [sequence, room] : lobby->second.joinable) {
    if (maxUsers != 0 && room->maxUsers() != maxUsers) continue;
    const Properties& visible = room->lobbyProperties();
    const bool matches = std::all_of(filter.begin(), filter.end(), [&](const auto& wanted) {
      return std::find(visible.begin(), visible.end(), wanted) != visible.end();
    });
    if (!matches) continue;
    return admitLocked(mRooms.at(keyOf(appVersion, room->name())));
  }
  return {nullptr, false, ErrorCode::NO_MATCH};
}

std::vector<RoomSummary> RoomDirectory::list(const std::string& appVersion, std::size_t max) const {
  std::vector<RoomSummary> out;
  std::lock_guard lock(mMutex);
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return out;
  for (const auto& [sequence, room] : lobby->second.rooms) {
    if (out.size() >= max) break;
    if (!room->mAdmitVisible) continue;
    const std::uint8_t flags = (room->mAdmitOpen ? room_flag::OPEN : 0) | room_flag::VISIBLE;
    out.push_back({room->name(), room->mAdmitUsers, room->maxUsers(), flags, room->lobbyProperties()});
  }
  return out;
}

std::vector<RoomDirectory::Listing> RoomDirectory::everyRoom() const {
  std::vector<Listing> out;
  std::lock_guard lock(mMutex);
  out.reserve(mRooms.size());
  for (const auto& [key, room] : mRooms) {
    const std::uint8_t flags = room->mAdmitOpen ? room_flag::OPEN : 0;
    out.push_back({room->appVersion(),
                   {room->name(), room->mAdmitUsers, room->maxUsers(), flags, room->lobbyProperties()},
                   room->mAdmitVisible});
  }
  return out;
}

void RoomDirectory::release(Room& room) {
  {
    std::lock_guard lock(mMutex);
    if (room.mAdmitUsers > 0) --room.mAdmitUsers;
    // The last user left and no join is on its way (joins reserve under this lock): the room ends, unless
    // the shared lobby, which may hold a seat on its way, says when.
    if (room.mAdmitUsers == 0 && room.mListed && mObserver == nullptr) return endLocked(room);
    refreshLocked(room);
  }
  if (mObserver != nullptr) mObserver->seatReleased(room);
}

void RoomDirectory::endIfEmpty(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mMutex);
  auto found = mRooms.find(keyOf(appVersion, name));
  if (found != mRooms.end() && found->second->mAdmitUsers == 0) endLocked(*found->second);
}

void RoomDirectory::endLocked(Room& room) {
  room.mListed = false;
  Lobby& lobby = mLobbies[room.appVersion()];
  lobby.rooms.erase(room.sequence());
  lobby.joinable.erase(room.sequence());
  if (lobby.rooms.empty()) mLobbies.erase(room.appVersion());
  --mMetrics.rooms;
  mRooms.erase(keyOf(room.appVersion(), room.name()));  // may drop the last reference to `room`
}

void RoomDirectory::updateState(Room& room, bool open, bool visible) {
  {
    std::lock_guard lock(mMutex);
    room.mAdmitOpen = open;
    room.mAdmitVisible = visible;
    if (room.mListed) refreshLocked(room);
  }
  if (mObserver != nullptr) mObserver->stateChanged(room, open, visible);
}

}  // namespace rummy::rooms

/*
 * Decides under one mutex who gets a seat in which room, with the rooms grouped by application
 * version. A seat is counted when a join is admitted and given back through `release`, so joins on
 * their way already weigh against the limit. Methods ending in `Locked` expect the caller to hold
 * `mMutex`. Each change of seats or flags goes through `fileLocked`, which keeps the room list and
 * the joinable index in step with the entry. The observer is called after the mutex is let go.
 */
#include "InMemoryRoomDirectory.h"

namespace rummy::rooms {

// Both are kept as references and must outlive the directory.
InMemoryRoomDirectory::InMemoryRoomDirectory(const RoomLimits& limits, RoomMetrics& metrics)
    : mLimits(limits), mMetrics(metrics) {}

// The pointer stays valid while other rooms come and go, since an unordered_map doesn't move its
// elements; it dies with the entry. Unknown versions are looked up without creating a lobby.
InMemoryRoomDirectory::Entry* InMemoryRoomDirectory::findLocked(const std::string& appVersion,
                                                                const std::string& name) {
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return nullptr;
  auto found = lobby->second.byName.find(name);
  return found == lobby->second.byName.end() ? nullptr : &found->second;
}

Admission InMemoryRoomDirectory::createLocked(const std::string& appVersion, RoomSettings settings) {
  // The limit covers the rooms of all application versions together.
  if (mRoomCount >= mLimits.maxRooms) return {nullptr, false, ErrorCode::TOO_MANY_ROOMS};
  // No room's position cuts to 0, the list's "from the oldest".
  if (static_cast<std::uint32_t>(mNextSequence) == 0) ++mNextSequence;
  const std::uint64_t sequence = mNextSequence++;
  // The flags are read before `settings` is moved into the room.
  const bool open = settings.flags & room_flag::OPEN;
  const bool visible = settings.flags & room_flag::VISIBLE;
  auto room = std::make_shared<Room>(appVersion, std::move(settings), sequence, *this, mLimits, mMetrics);
  Lobby& lobby = mLobbies[appVersion];
  // Callers have checked that the name is free; emplace would otherwise hand back the older entry.
  // The entry starts with one user, the creator's seat.
  Entry& entry = lobby.byName.emplace(room->name(), Entry{room, open, visible}).first->second;
  ++mRoomCount;
  ++mMetrics.rooms;
  fileLocked(lobby, entry, true);
  return {room, true, {}};
}

// The check and the count happen under the same lock, so two joins can't both take the last seat.
// A room that is closed and full reports closed.
Admission InMemoryRoomDirectory::admitLocked(Lobby& lobby, Entry& entry) {
  if (!entry.open) return {nullptr, false, ErrorCode::ROOM_CLOSED};
  if (entry.users >= entry.room->maxUsers()) return {nullptr, false, ErrorCode::ROOM_FULL};
  ++entry.users;
  fileLocked(lobby, entry, true);
  return {entry.room, false, {}};
}

// Files the room where it now belongs: in the room list when visible, in the index when joinable; nowhere
// once it has ended.
void InMemoryRoomDirectory::fileLocked(Lobby& lobby, Entry& entry, bool listed) {
  const Room& room = *entry.room;
  if (listed && entry.visible) {
    lobby.visible.emplace(room.sequence(), &entry);
  } else {
    lobby.visible.erase(room.sequence());
  }
  // A hidden room is left out of the random join but can still be joined by name, as `admitLocked`
  // doesn't look at `visible`.
  const bool joinable = listed && entry.open && entry.visible && entry.users < room.maxUsers();
  // The index is touched only on a change. With room for 2, the second user takes the room out of
  // it, and the next `release` puts it back.
  if (joinable == entry.joinable) return;
  entry.joinable = joinable;
  if (joinable) {
    lobby.joinable.add(*entry.room);
  } else {
    lobby.joinable.remove(room);
  }
}

Admission InMemoryRoomDirectory::create(const std::string& appVersion, RoomSettings settings) {
  std::lock_guard lock(mMutex);
  if (findLocked(appVersion, settings.name)) return {nullptr, false, ErrorCode::ROOM_EXISTS};
  return createLocked(appVersion, std::move(settings));
}

Admission InMemoryRoomDirectory::join(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mMutex);
  Entry* entry = findLocked(appVersion, name);
  if (entry == nullptr) return {nullptr, false, ErrorCode::ROOM_NOT_FOUND};
  return admitLocked(mLobbies.at(appVersion), *entry);
}

Admission InMemoryRoomDirectory::joinOrCreate(const std::string& appVersion, RoomSettings settings) {
  // Lookup and creation share one lock, so two callers with the same new name end up in one room.
  // If the room exists but is closed or full, the error is returned and no other room is made.
  std::lock_guard lock(mMutex);
  if (Entry* entry = findLocked(appVersion, settings.name))
    return admitLocked(mLobbies.at(appVersion), *entry);
  return createLocked(appVersion, std::move(settings));
}

Admission InMemoryRoomDirectory::joinRandom(const std::string& appVersion, unsigned maxUsers,
                                            const Properties& filter) {
  std::lock_guard lock(mMutex);
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return {nullptr, false, ErrorCode::NO_MATCH};
  // The index holds rooms that `fileLocked` found open, visible and not full.
  const Room* room = lobby->second.joinable.oldestMatch(maxUsers, filter);
  if (room == nullptr) return {nullptr, false, ErrorCode::NO_MATCH};
  return admitLocked(lobby->second, lobby->second.byName.at(room->name()));
}

// Restores a full sequence number from its low 32 bits, taking the closest one not above the
// newest. With newest 4294967301 (low bits 5) and cursor 4294967290, the subtraction wraps to 11
// and gives 4294967290. With newest 5 and cursor 9, the distance exceeds 5 and the list starts
// from the oldest.
std::uint64_t InMemoryRoomDirectory::positionLocked(std::uint32_t cursor) const {
  if (cursor == 0) return 0;
  const std::uint64_t newest = mNextSequence - 1;
  const std::uint32_t back = static_cast<std::uint32_t>(newest) - cursor;
  return back > newest ? 0 : newest - back;
}

RoomPage InMemoryRoomDirectory::list(const std::string& appVersion, std::uint32_t after) const {
  RoomPageBuilder page;
  std::lock_guard lock(mMutex);
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return std::move(page).finish(false);
  const auto& visible = lobby->second.visible;
  // Starts behind the cursor even when the room it named has ended meanwhile.
  auto it = visible.upper_bound(positionLocked(after));
  for (; it != visible.end(); ++it) {
    const Entry& entry = *it->second;
    const Room& room = *entry.room;
    const std::uint8_t flags = (entry.open ? room_flag::OPEN : 0) | room_flag::VISIBLE;
    if (!page.add({room.name(), entry.users, room.maxUsers(), flags, room.lobbyProperties()}, it->first))
      break;
  }
  // When `add` refuses a room, the iterator still stands on it, which tells the page that more
  // follows.
  return std::move(page).finish(it != visible.end());
}

void InMemoryRoomDirectory::setObserver(RoomDirectoryObserver* observer) {
  std::lock_guard lock(mMutex);
  mObserver = observer;
}

void InMemoryRoomDirectory::release(Room& room) {
  RoomDirectoryObserver* observer = nullptr;
  {
    std::lock_guard lock(mMutex);
    LobbyIt lobby;
    EntryIt found;
    // A room that already ended, or whose name now belongs to a newer one, has no seat to give
    // back.
    if (!locateLocked(room, lobby, found)) return;
    Entry& entry = found->second;
    if (entry.users > 0) --entry.users;
    // Copied under the lock and called after it, so that the observer may call `endIfEmpty`, which
    // takes the same non-recursive mutex.
    observer = mObserver;
    if (entry.users > 0 || observer != nullptr) {
      fileLocked(lobby->second, entry, true);
    } else {
      // The last user left and no join is on its way (joins reserve under this lock): the room ends. The
      // caller holds the room, so the entry's reference is never the last.
      endLocked(lobby, found);
    }
  }
  // The shared lobby says when the room ends: it may hold a seat on its way.
  if (observer != nullptr) observer->seatReleased(room);
}

void InMemoryRoomDirectory::endIfEmpty(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mMutex);
  auto lobby = mLobbies.find(appVersion);
  if (lobby == mLobbies.end()) return;
  auto found = lobby->second.byName.find(name);
  // The count is checked again under the lock: a join admitted since the last release keeps the
  // room.
  if (found != lobby->second.byName.end() && found->second.users == 0) endLocked(lobby, found);
}

// The iterators are usable only when this returns true.
bool InMemoryRoomDirectory::locateLocked(const Room& room, LobbyIt& lobby, EntryIt& entry) {
  lobby = mLobbies.find(room.appVersion());
  if (lobby == mLobbies.end()) return false;
  entry = lobby->second.byName.find(room.name());
  return entry != lobby->second.byName.end() && entry->second.room.get() == &room;
}

void InMemoryRoomDirectory::endLocked(LobbyIt lobby, EntryIt entry) {
  // Must come before the erase: the room list holds a pointer to this entry, which would be left
  // dangling.
  fileLocked(lobby->second, entry->second, false);
  --mRoomCount;
  --mMetrics.rooms;
  lobby->second.byName.erase(entry);
  // An empty lobby goes too, so versions no longer played don't pile up.
  if (lobby->second.byName.empty()) mLobbies.erase(lobby);
}

std::vector<InMemoryRoomDirectory::Listing> InMemoryRoomDirectory::everyRoom() const {
  std::vector<Listing> out;
  std::lock_guard lock(mMutex);
  for (const auto& [appVersion, lobby] : mLobbies) {
    for (const auto& [name, entry] : lobby.byName) {
      const Room& room = *entry.room;
      // Unlike `list`, this includes hidden rooms, so visibility travels in its own field and not
      // in the flags.
      const std::uint8_t flags = entry.open ? room_flag::OPEN : 0;
      out.push_back(
          {appVersion, {name, entry.users, room.maxUsers(), flags, room.lobbyProperties()}, entry.visible});
    }
  }
  return out;
}

void InMemoryRoomDirectory::updateState(Room& room, bool open, bool visible) {
  RoomDirectoryObserver* observer = nullptr;
  {
    std::lock_guard lock(mMutex);
    LobbyIt lobby;
    EntryIt found;
    if (!locateLocked(room, lobby, found)) return;
    found->second.open = open;
    found->second.visible = visible;
    // Seats are untouched. A closed room that is still visible stays in the room list and leaves
    // only the joinable index.
    fileLocked(lobby->second, found->second, true);
    observer = mObserver;
  }
  if (observer != nullptr) observer->stateChanged(room, open, visible);
}

}  // namespace rummy::rooms

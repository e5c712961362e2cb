#pragma once
// The room directory of one node, in memory. One mutex guards it; the rooms' own events never take it except
// when a user leaves or the flags change. The random join looks only at matching rooms (JoinableIndex), and
// the room list walks visible rooms only.

#include "JoinableIndex.h"
#include "RoomDirectory.h"
#include "RoomLimits.h"
#include "RoomMetrics.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace rummy::rooms {

// Told of every seat given back and every change of the flags, when another directory (the lobby that
// several nodes share) keeps the same rooms. While it watches, a room whose last seat went stays until
// `endIfEmpty`: the shared lobby may hold a seat on its way. Called under the room's lock: it must not call
// back into the room.
class RoomDirectoryObserver {
 public:
  virtual ~RoomDirectoryObserver() = default;
  virtual void seatReleased(const Room& room) = 0;
  virtual void stateChanged(const Room& room, bool open, bool visible) = 0;
};

class InMemoryRoomDirectory final : public RoomDirectory {
 public:
  InMemoryRoomDirectory(const RoomLimits& limits, RoomMetrics& metrics);

  // Before any room is made; the observer outlives the directory's rooms, or is taken away first.
  void setObserver(RoomDirectoryObserver* observer);
  // The room ends unless a seat was taken again meanwhile.
  void endIfEmpty(const std::string& appVersion, const std::string& name);

  // Every room with its admission state, for a shared lobby that lost them (Redis restarted empty).
  struct Listing {
    std::string appVersion;
    RoomSummary summary;  // users: seats taken or on their way
    bool visible;
  };
  std::vector<Listing> everyRoom() const;

  Admission create(const std::string& appVersion, RoomSettings settings) override;
  Admission join(const std::string& appVersion, const std::string& name) override;
  Admission joinOrCreate(const std::string& appVersion, RoomSettings settings) override;
  Admission joinRandom(const std::string& appVersion, unsigned maxUsers, const Properties& filter) override;
  RoomPage list(const std::string& appVersion, std::uint32_t after) const override;
  void release(Room& room) override;
  void updateState(Room& room, bool open, bool visible) override;

 private:
  // What joins are checked against.
  struct Entry {
    std::shared_ptr<Room> room;
    bool open;
    bool visible;
    unsigned users = 1;     // users in the room plus joins on their way
    bool joinable = false;  // filed in the lobby's joinable index
  };
  // One application version's rooms.
  struct Lobby {
    std::unordered_map<std::string, Entry> byName;
    std::map<std::uint64_t, const Entry*> visible;  // by creation order: the room list
    JoinableIndex joinable;
  };

  Admission createLocked(const std::string& appVersion, RoomSettings settings);
  Admission admitLocked(Lobby& lobby, Entry& entry);
  void fileLocked(Lobby& lobby, Entry& entry, bool listed);
  Entry* findLocked(const std::string& appVersion, const std::string& name);
  using LobbyIt = std::unordered_map<std::string, Lobby>::iterator;
  using EntryIt = std::unordered_map<std::string, Entry>::iterator;
  // Where `room` is filed; false once it is not (an ended room may share its name with a newer one).
  bool locateLocked(const Room& room, LobbyIt& lobby, EntryIt& entry);
  void endLocked(LobbyIt lobby, EntryIt entry);
  std::uint64_t positionLocked(std::uint32_t cursor) const;

  const RoomLimits& mLimits;
  RoomMetrics& mMetrics;
  mutable std::mutex mMutex;
  std::unordered_map<std::string, Lobby> mLobbies;  // by application version
  std::size_t mRoomCount = 0;
  std::uint64_t mNextSequence = 1;
  RoomDirectoryObserver* mObserver = nullptr;  // guarded by mMutex
};

}  // namespace rummy::rooms

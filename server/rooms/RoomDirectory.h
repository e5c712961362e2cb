#pragma once
// The rooms of the server by application version and name, and the admission rules: name taken or missing,
// closed, full, and the random join (open, visible, not full, matching lobby properties, oldest first).
// One mutex guards it; the rooms' own events never take it except when a user leaves or the flags change.

#include "Protocol.h"
#include "Room.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace rummy::rooms {

struct Admission {
  std::shared_ptr<Room> room;  // empty on failure
  bool created = false;
  ErrorCode error = ErrorCode::BAD_REQUEST;
};

struct RoomSummary {
  std::string name;
  unsigned users;
  unsigned maxUsers;
  std::uint8_t flags;
  Properties lobbyProperties;
};

// Told of every seat given back and every change of the flags, when another directory (the lobby that
// several nodes share) keeps the same rooms. While it watches, a room whose last seat went stays until
// `endIfEmpty`: the shared lobby may hold a seat on its way.
class RoomDirectoryObserver {
 public:
  virtual ~RoomDirectoryObserver() = default;
  virtual void seatReleased(const Room& room) = 0;
  virtual void stateChanged(const Room& room, bool open, bool visible) = 0;
};

class RoomDirectory {
 public:
  RoomDirectory(const RoomLimits& limits, RoomMetrics& metrics);

  // Before any room is made; the observer outlives the directory's rooms.
  void setObserver(RoomDirectoryObserver* observer) { mObserver = observer; }
  // The room ends unless a seat was taken again meanwhile.
  void endIfEmpty(const std::string& appVersion, const std::string& name);

  // On success a seat is reserved for the caller, who then calls Room::join.
  Admission create(const std::string& appVersion, RoomSettings settings);
  Admission join(const std::string& appVersion, const std::string& name);
  Admission joinOrCreate(const std::string& appVersion, RoomSettings settings);
  Admission joinRandom(const std::string& appVersion, unsigned maxUsers, const Properties& filter);

  std::vector<RoomSummary> list(const std::string& appVersion, std::size_t max) const;

  // Every room with its admission state, for a shared lobby that lost them (Redis restarted empty).
  struct Listing {
    std::string appVersion;
    RoomSummary summary;  // users: seats taken or on their way
    bool visible;
  };
  std::vector<Listing> everyRoom() const;

  // Called by a room while it holds its own lock.
  void release(Room& room);
  void updateState(Room& room, bool open, bool visible);

 private:
  struct Lobby {
    std::map<std::uint64_t, Room*> rooms;     // by creation order
    std::map<std::uint64_t, Room*> joinable;  // open, visible and not full
  };

  Admission createLocked(const std::string& appVersion, RoomSettings settings);
  Admission admitLocked(const std::shared_ptr<Room>& room);
  void refreshLocked(Room& room);
  void endLocked(Room& room);
  static std::string keyOf(const std::string& appVersion, const std::string& name);

  const RoomLimits& mLimits;
  RoomMetrics& mMetrics;
  mutable std::mutex mMutex;
  std::unordered_map<std::string, std::shared_ptr<Room>> mRooms;
  std::unordered_map<std::string, Lobby> mLobbies;
  std::uint64_t mNextSequence = 1;
  RoomDirectoryObserver* mObserver = nullptr;
};

}  // namespace rummy::rooms

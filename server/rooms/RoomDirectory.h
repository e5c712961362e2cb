#pragma once
// The rooms of the server by application version and name, and the admission rules: name taken or missing,
// closed, full, and the random join (open, visible, not full, matching lobby properties, oldest first), which
// looks only at matching rooms. One mutex guards it; the rooms' own events never take it except when a user
// leaves or the flags change.

#include "JoinableIndex.h"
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

// One page of the room list. Positions are creation numbers cut to 32 bits; the directory reads one back as
// the latest creation number with those bits, so a cursor stays right however many rooms the server made.
struct RoomPage {
  std::vector<RoomSummary> rooms;
  std::uint32_t next = 0;  // the cursor of the following page; 0: this page holds the newest room
};

// A page holds at most this many rooms, and past the first room no more than this many bytes of them as
// ROOM_LIST carries them.
inline constexpr std::size_t ROOM_LIST_PAGE_ROOMS = 100;
inline constexpr std::size_t ROOM_LIST_PAGE_BYTES = 16 * 1024;

class RoomDirectory {
 public:
  RoomDirectory(const RoomLimits& limits, RoomMetrics& metrics);

  // On success a seat is reserved for the caller, who then calls Room::join.
  Admission create(const std::string& appVersion, RoomSettings settings);
  Admission join(const std::string& appVersion, const std::string& name);
  Admission joinOrCreate(const std::string& appVersion, RoomSettings settings);
  Admission joinRandom(const std::string& appVersion, unsigned maxUsers, const Properties& filter);

  // Visible rooms of the version, oldest first, created after the position `after` (0: from the oldest).
  RoomPage list(const std::string& appVersion, std::uint32_t after) const;

  // Called by a room while it holds its own lock.
  void release(Room& room);
  void updateState(Room& room, bool open, bool visible);

 private:
  // One application version's rooms. Rooms are keyed by version and name as a pair: no byte of either can
  // reach into another version's rooms.
  struct Lobby {
    std::unordered_map<std::string, std::shared_ptr<Room>> byName;
    std::map<std::uint64_t, Room*> visible;  // by creation order: the room list
    JoinableIndex joinable;
  };

  Admission createLocked(const std::string& appVersion, RoomSettings settings);
  Admission admitLocked(const std::shared_ptr<Room>& room);
  void refreshLocked(Lobby& lobby, Room& room);
  std::shared_ptr<Room> findLocked(const std::string& appVersion, const std::string& name) const;
  std::uint64_t positionLocked(std::uint32_t cursor) const;

  const RoomLimits& mLimits;
  RoomMetrics& mMetrics;
  mutable std::mutex mMutex;
  std::unordered_map<std::string, Lobby> mLobbies;  // by application version
  std::size_t mRoomCount = 0;
  std::uint64_t mNextSequence = 1;
};

}  // namespace rummy::rooms

#pragma once
// What a room directory answers: the rooms of the server by application version and name, and the admission
// rules. A version and a name are a pair: no byte of either reaches into another version's rooms.
//
//   create         ROOM_EXISTS when the name is taken, TOO_MANY_ROOMS at the server's maximum
//   join           ROOM_NOT_FOUND, ROOM_CLOSED, ROOM_FULL
//   joinOrCreate   join when the name is taken, else create
//   joinRandom     the oldest room that is open, visible and not full, of the asked maxUsers (0: any) and
//                  whose lobby properties hold every pair of the filter; NO_MATCH when there is none
//   list           visible rooms oldest first, in bounded pages with a cursor
//   release        a user left (or its join failed): the seat is given back; the last one ends the room and
//                  frees its name
//   updateState    the room's open and visible flags changed
//
// A successful admission has reserved a seat for the caller, who then calls Room::join. Every call is
// thread-safe; rooms call release and updateState while they hold their own lock, so a directory never calls
// into a room.

#include "Protocol.h"
#include "Room.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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

// The bytes of a room's entry in ROOM_LIST, what a page's bound counts.
std::size_t listingBytes(const RoomSummary& room);

// Fills one page with rooms given oldest first, up to the page's bounds.
class RoomPageBuilder {
 public:
  // False, and the room left for the next page, once the page is full.
  bool add(RoomSummary room, std::uint64_t sequence);
  // `more`: rooms follow the last one added, so the page names a next one.
  RoomPage finish(bool more) &&;

 private:
  RoomPage mPage;
  std::size_t mBytes = 0;
  std::uint64_t mLast = 0;
};

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;

  virtual Admission create(const std::string& appVersion, RoomSettings settings) = 0;
  virtual Admission join(const std::string& appVersion, const std::string& name) = 0;
  virtual Admission joinOrCreate(const std::string& appVersion, RoomSettings settings) = 0;
  virtual Admission joinRandom(const std::string& appVersion, unsigned maxUsers,
                               const Properties& filter) = 0;
  // Visible rooms of the version, oldest first, created after the position `after` (0: from the oldest).
  virtual RoomPage list(const std::string& appVersion, std::uint32_t after) const = 0;

  virtual void release(Room& room) = 0;
  virtual void updateState(Room& room, bool open, bool visible) = 0;
};

}  // namespace rummy::rooms

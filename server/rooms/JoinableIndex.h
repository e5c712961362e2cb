#pragma once
// The joinable rooms of one lobby (open, visible, not full), arranged so that a random join never looks at
// a room that does not match it. Each room is filed under its size and under each of its lobby properties,
// alone and together with its size; every file is in creation order. A request takes the oldest room found
// in all of its files, stepping from one file to the next by creation order, so rooms that match none of
// the request are never visited.

#include "Protocol.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace rummy::rooms {

class Room;

class JoinableIndex {
 public:
  void add(Room& room);
  void remove(const Room& room);
  // The oldest room with this maxUsers (0: any) whose lobby properties hold every pair of `filter`.
  Room* oldestMatch(unsigned maxUsers, const Properties& filter) const;

 private:
  using File = std::map<std::uint64_t, Room*>;  // by creation order
  // The rooms of every size, and by size.
  struct Files {
    File anySize;
    std::map<unsigned, File> bySize;
  };

  static void add(Files& files, Room& room);
  // True when no room is left in `files`.
  static bool remove(Files& files, const Room& room);
  static const File* find(const Files& files, unsigned maxUsers);

  Files mAll;
  std::map<std::pair<std::string, std::string>, Files> mByProperty;  // one entry per lobby property pair
};

}  // namespace rummy::rooms

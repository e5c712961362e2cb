#pragma once
// The joinable rooms of one lobby (open, visible, not full), arranged so that a random join never looks at
// a room that does not match it. Each room is filed under its size and under each of its lobby properties,
// alone and together with its size; every file is in creation order. A request takes the oldest room found
// in all of its files, stepping from one file to the next by creation order, so rooms that match none of
// the request are never visited.

#include "WireFormat.h"

#include <compare>
#include <cstdint>
#include <map>
#include <string>

namespace rummy::rooms {

class Room;

class JoinableIndex {
 public:
  void add(Room& room);
  void remove(const Room& room);
  // The oldest room with this maxUsers (0: any) whose lobby properties hold every pair of `filter`.
  Room* oldestMatch(unsigned maxUsers, const Properties& filter) const;

 private:
  struct FileKey {
    unsigned maxUsers;  // 0: rooms of every size
    bool byProperty;
    std::string key;
    std::string value;
    auto operator<=>(const FileKey&) const = default;
  };
  using File = std::map<std::uint64_t, Room*>;  // by creation order

  template <class Visit>
  static void forEachFile(const Room& room, Visit visit);

  std::map<FileKey, File> mFiles;
};

}  // namespace rummy::rooms

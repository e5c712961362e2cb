/*
 * Files each joinable room by sequence number in several sorted maps, and answers a random join by
 * intersecting the maps that the request names. The static add and remove keep one Files group in
 * step; the public ones apply them to mAll and to the group of each lobby property. The maps hold
 * plain Room pointers, so a room has to be removed before it is destroyed.
 */
#include "JoinableIndex.h"

#include "Room.h"

#include <algorithm>
#include <vector>

namespace rummy::rooms {

void JoinableIndex::add(Files& files, Room& room) {
  files.anySize.emplace(room.sequence(), &room);
  files.bySize[room.maxUsers()].emplace(room.sequence(), &room);
}

bool JoinableIndex::remove(Files& files, const Room& room) {
  files.anySize.erase(room.sequence());
  auto sized = files.bySize.find(room.maxUsers());
  if (sized != files.bySize.end()) {
    sized->second.erase(room.sequence());
    // Dropping an emptied size file lets find answer null for a size that no room has.
    if (sized->second.empty()) files.bySize.erase(sized);
  }
  return files.anySize.empty();
}

const JoinableIndex::File* JoinableIndex::find(const Files& files, unsigned maxUsers) {
  if (maxUsers == 0) return &files.anySize;
  auto sized = files.bySize.find(maxUsers);
  return sized == files.bySize.end() ? nullptr : &sized->second;
}

void JoinableIndex::add(Room& room) {
  add(mAll, room);
  for (const auto& entry : room.lobbyProperties()) add(mByProperty[entry], room);
}

void JoinableIndex::remove(const Room& room) {
  remove(mAll, room);
  for (const auto& entry : room.lobbyProperties()) {
    auto files = mByProperty.find(entry);
    // A lobby key listed twice names the same files twice.
    if (files != mByProperty.end() && remove(files->second, room)) mByProperty.erase(files);
  }
}

Room* JoinableIndex::oldestMatch(unsigned maxUsers, const Properties& filter) const {
  std::vector<const File*> files;
  if (filter.empty()) files.push_back(find(mAll, maxUsers));
  for (const auto& pair : filter) {
    auto found = mByProperty.find(pair);
    files.push_back(found == mByProperty.end() ? nullptr : find(found->second, maxUsers));
  }
  // A null file means one condition has no room at all. Returning here also lets the sort and the
  // walk dereference the pointers.
  if (std::find(files.begin(), files.end(), nullptr) != files.end()) return nullptr;
  // The smallest file leads; each step moves every file on to the first room no older than the candidate.
  std::sort(files.begin(), files.end(), [](const File* a, const File* b) { return a->size() < b->size(); });
  auto lead = files.front()->begin();
  while (lead != files.front()->end()) {
    std::uint64_t candidate = lead->first;
    bool everywhere = true;
    // With a lead file of 3, 8, 9 and a second file of 5, 8: candidate 3 becomes 5, the lead moves
    // on to 8, and 8 is found in both.
    for (std::size_t i = 1; i < files.size(); ++i) {
      auto found = files[i]->lower_bound(candidate);
      if (found == files[i]->end()) return nullptr;
      if (found->first != candidate) {
        candidate = found->first;
        everywhere = false;
        break;
      }
    }
    if (everywhere) return lead->second;
    lead = files.front()->lower_bound(candidate);
  }
  return nullptr;
}

}  // namespace rummy::rooms

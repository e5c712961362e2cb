#include "JoinableIndex.h"

#include "Room.h"

#include <algorithm>
#include <vector>

namespace rummy::rooms {

template <class Visit>
void JoinableIndex::forEachFile(const Room& room, Visit visit) {
  for (const unsigned size : {0u, room.maxUsers()}) {
    visit(FileKey{size, false, {}, {}});
    for (const auto& [key, value] : room.lobbyProperties()) visit(FileKey{size, true, key, value});
  }
}

void JoinableIndex::add(Room& room) {
  forEachFile(room, [&](FileKey key) { mFiles[std::move(key)].emplace(room.sequence(), &room); });
}

void JoinableIndex::remove(const Room& room) {
  forEachFile(room, [&](const FileKey& key) {
    auto file = mFiles.find(key);
    if (file == mFiles.end()) return;  // a lobby key listed twice names the same file twice
    file->second.erase(room.sequence());
    if (file->second.empty()) mFiles.erase(file);
  });
}

Room* JoinableIndex::oldestMatch(unsigned maxUsers, const Properties& filter) const {
  std::vector<const File*> files;
  if (filter.empty()) {
    auto file = mFiles.find(FileKey{maxUsers, false, {}, {}});
    if (file == mFiles.end()) return nullptr;
    files.push_back(&file->second);
  }
  for (const auto& [key, value] : filter) {
    auto file = mFiles.find(FileKey{maxUsers, true, key, value});
    if (file == mFiles.end()) return nullptr;
    files.push_back(&file->second);
  }
  // The smallest file leads; each step moves every file on to the first room no older than the candidate.
  std::sort(files.begin(), files.end(), [](const File* a, const File* b) { return a->size() < b->size(); });
  auto lead = files.front()->begin();
  while (lead != files.front()->end()) {
    std::uint64_t candidate = lead->first;
    bool everywhere = true;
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

/*
 * Caches whole files by path, checking size and modification time on every read and replacing an
 * entry when either differs.
 */
#include "play/SharedFiles.h"

#include <fstream>
#include <sstream>

namespace rummy::play {

namespace fs = std::filesystem;

std::shared_ptr<const std::string> SharedFiles::read(const fs::path& file) {
  std::error_code ec;
  // Taken before the content: if the file changes during the read, the entry keeps the older stamp
  // and the next call reads again.
  const auto size = fs::file_size(file, ec);
  if (ec) return nullptr;
  const auto written = fs::last_write_time(file, ec);
  if (ec) return nullptr;
  {
    std::lock_guard lock(mMutex);
    auto found = mEntries.find(file.string());
    if (found != mEntries.end() && found->second.size == size && found->second.written == written)
      return found->second.bytes;
  }
  // Read outside the lock: a large file must not hold up the answers for the others.
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return nullptr;
  auto bytes = std::make_shared<const std::string>(std::move(content).str());

  std::lock_guard lock(mMutex);
  Entry& entry = mEntries[file.string()];
  // The replaced copy stops counting before the limit is tested.
  mCachedBytes -= entry.bytes ? entry.bytes->size() : 0;
  if (mCachedBytes + bytes->size() > MAX_CACHED_BYTES) {
    mEntries.clear();
    mCachedBytes = 0;
  }
  // Looked up anew because `clear` above would have invalidated `entry`.
  mEntries[file.string()] = {size, written, bytes};
  mCachedBytes += bytes->size();
  return bytes;
}

}  // namespace rummy::play

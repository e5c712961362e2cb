/*
 * Counts the slots in use, in total and per address, under one mutex, so the checks and increments
 * of a take happen as one step.
 */
#include "ConnectionQuota.h"

namespace rummy::server {

ConnectionQuota::Outcome ConnectionQuota::take(const std::string& address) {
  std::lock_guard lock(mMutex);
  if (mCount >= mTotal) {
    ++mRefusedServerFull;
    return Outcome::ServerFull;
  }
  auto [entry, added] = mByAddress.try_emplace(address, 0);
  if (entry->second >= mPerAddress) {
    ++mRefusedAddressFull;
    return Outcome::AddressFull;
  }
  ++entry->second;
  ++mCount;
  return Outcome::Taken;
}

void ConnectionQuota::release(const std::string& address) {
  std::lock_guard lock(mMutex);
  auto found = mByAddress.find(address);
  if (found == mByAddress.end()) return;
  --mCount;
  // Dropping an address with its last slot keeps past clients from piling up in the map.
  if (--found->second == 0) mByAddress.erase(found);
}

std::size_t ConnectionQuota::inUse() const {
  std::lock_guard lock(mMutex);
  return mCount;
}

}  // namespace rummy::server

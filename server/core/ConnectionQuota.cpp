/*
 * Counts open connections under one mutex, in total and per client key. `take` checks the total
 * first and then the address, and raises both counts only when both have room. `release` must get
 * the same address text, since it derives the key again to find the entry.
 */
#include "ConnectionQuota.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>

namespace rummy::server {

std::string perAddressKey(const std::string& address) {
  boost::system::error_code ec;
  const auto parsed = boost::asio::ip::make_address(address, ec);
  // Text that does not parse as an address is its own key.
  if (ec || parsed.is_v4()) return address;
  const auto v6 = parsed.to_v6();
  if (v6.is_v4_mapped()) return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
  auto bytes = v6.to_bytes();
  // Bytes 8 to 15 are the host half, so two IPv6 clients that differ only there share one count.
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

ConnectionQuota::Outcome ConnectionQuota::take(const std::string& address) {
  const std::string key = perAddressKey(address);
  std::lock_guard lock(mMutex);
  if (mCount >= mTotal) {
    ++mRefusedServerFull;
    return Outcome::ServerFull;
  }
  auto [entry, added] = mByAddress.try_emplace(key, 0);
  if (entry->second >= mPerAddress) {
    ++mRefusedAddressFull;
    return Outcome::AddressFull;
  }
  ++entry->second;
  ++mCount;
  return Outcome::Taken;
}

void ConnectionQuota::release(const std::string& address) {
  const std::string key = perAddressKey(address);
  std::lock_guard lock(mMutex);
  auto found = mByAddress.find(key);
  // Returning before the decrement keeps mCount equal to the sum of the per-address counts.
  if (found == mByAddress.end()) return;
  --mCount;
  if (--found->second == 0) mByAddress.erase(found);
}

std::size_t ConnectionQuota::inUse() const {
  std::lock_guard lock(mMutex);
  return mCount;
}

}  // namespace rummy::server

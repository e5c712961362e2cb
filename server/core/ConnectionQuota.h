#pragma once
// Bounds the HTTP connections that have not (yet) become room sessions, per client address and in total,
// so that one address cannot take every descriptor or pin request buffers without limit.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rummy::server {

// The key under which per-address caps count a client: an IPv4 address as it is (an IPv4-mapped IPv6 one
// too), an IPv6 address by its /64, which one subscriber usually holds whole.
std::string perAddressKey(const std::string& address);

class ConnectionQuota {
 public:
  enum class Outcome { Taken, ServerFull, AddressFull };

  // Set before the first connection is taken.
  void setLimits(std::size_t total, std::size_t perAddress) {
    mTotal = total;
    mPerAddress = perAddress;
  }

  // Both count `address` under its perAddressKey.
  Outcome take(const std::string& address);
  // Gives back a slot that `take` handed out.
  void release(const std::string& address);

  std::size_t inUse() const;
  std::uint64_t refusedServerFull() const { return mRefusedServerFull.load(); }
  std::uint64_t refusedAddressFull() const { return mRefusedAddressFull.load(); }

 private:
  std::size_t mTotal = 2048;
  std::size_t mPerAddress = 128;
  mutable std::mutex mMutex;
  std::size_t mCount = 0;
  std::unordered_map<std::string, std::size_t> mByAddress;
  std::atomic<std::uint64_t> mRefusedServerFull{0};
  std::atomic<std::uint64_t> mRefusedAddressFull{0};
};

}  // namespace rummy::server

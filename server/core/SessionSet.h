#pragma once
// The live sessions of one kind, so that shutdown can reach each of them from any thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace rummy::server {

template <class Session>
class SessionSet {
 public:
  void add(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mMutex);
    mSessions.emplace(session.get(), session);
  }

  void remove(const Session* session) {
    std::lock_guard lock(mMutex);
    mSessions.erase(session);
  }

  std::size_t size() const {
    std::lock_guard lock(mMutex);
    return mSessions.size();
  }

  // The sessions still alive; taken as a copy so that the callers act on them without the lock.
  std::vector<std::shared_ptr<Session>> snapshot() const {
    std::vector<std::shared_ptr<Session>> out;
    std::lock_guard lock(mMutex);
    out.reserve(mSessions.size());
    for (const auto& [key, weak] : mSessions) {
      if (auto session = weak.lock()) out.push_back(std::move(session));
    }
    return out;
  }

 private:
  mutable std::mutex mMutex;
  std::unordered_map<const Session*, std::weak_ptr<Session>> mSessions;
};

}  // namespace rummy::server

#pragma once
// The realtime room service behind "/rooms": admits WebSocket sessions within the connection limits and
// owns the room directory, the limits and the counters.

#include "InMemoryRoomDirectory.h"
#include "RoomLimits.h"
#include "RoomLobby.h"
#include "RoomMetrics.h"
#include "SessionSet.h"
#include "WebSocketEndpoint.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rummy::rooms {

class RoomConnection;

class RoomService : public server::WebSocketEndpoint {
 public:
  explicit RoomService(const RoomLimits& limits);

  void accept(server::TcpSocket socket, server::HttpRequest upgrade, std::string remoteAddress) override;
  void appendMetrics(std::string& out) const override;
  void shutdown() override;
  void forceClose() override;
  std::size_t sessionCount() const override { return mSessions.size(); }

  const RoomLimits& limits() const { return mLimits; }
  RoomMetrics& metrics() { return mMetrics; }
  RoomDirectory& directory() { return mDirectory; }
  InMemoryRoomDirectory& ownDirectory() { return mDirectory; }
  RoomLobby& lobby() { return *mLobby; }
  // Before the first session: the lobby requests go there instead of this node's own directory.
  void setLobby(std::unique_ptr<RoomLobby> lobby) { mLobby = std::move(lobby); }

  // Called once by every session as it ends.
  void sessionEnded(const RoomConnection& session);

 private:
  const RoomLimits mLimits;
  RoomMetrics mMetrics;
  InMemoryRoomDirectory mDirectory;
  std::unique_ptr<RoomLobby> mLobby;
  server::SessionSet<RoomConnection> mSessions;
  std::mutex mAddressMutex;
  std::unordered_map<std::string, unsigned> mPerAddress;  // by server::perAddressKey
  std::size_t mCounted = 0;  // sessions within the limits, guarded by mAddressMutex
  std::atomic<bool> mShuttingDown{false};
};

}  // namespace rummy::rooms

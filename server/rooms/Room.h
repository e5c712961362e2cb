#pragma once
// One room: its users in join order, the master, the open/visible flags, the cached remote calls. Its
// members call it from their own connections; one mutex orders every change, so all users see the room's
// events in one order, and each event is queued to every receiver before the next one is made.

#include "Protocol.h"
#include "RoomLimits.h"
#include "RoomMetrics.h"
#include "TokenBucket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace rummy::rooms {

class RoomDirectory;
class RoomConnection;
// The table the server runs for a room that asks; its timer (Asio) stays out of this header.
class RoomTable;

// What a creator asks for; fixed for the room's life except the open and visible flags.
struct RoomSettings {
  std::string name;
  unsigned maxUsers = 0;
  std::uint8_t flags = room_flag::OPEN | room_flag::VISIBLE;
  Properties properties;
  std::vector<std::string> lobbyKeys;
};

// The room properties that the lobby lists: those named by the lobby keys, in key order.
Properties lobbyPropertiesOf(const RoomSettings& settings);

class Room : public std::enable_shared_from_this<Room> {
 public:
  using Member = std::shared_ptr<RoomConnection>;

  Room(std::string appVersion, RoomSettings settings, std::uint64_t sequence, RoomDirectory& directory,
       const RoomLimits& limits, RoomMetrics& metrics);
  ~Room();

  // Thread-safe. A member's requests come from its connection in the order its frames arrived; a request
  // from someone no longer in the room (closed by the master a moment ago) does nothing. The events that a
  // request relays cost the room's fan-out budget: `rpc` and `setProperties` return how long the sender
  // waits before its next frame is read.
  void join(Member member, std::string nickname, bool created);
  void leave(const Member& member, LeaveCause cause, bool acknowledge);
  std::chrono::steady_clock::duration rpc(const Member& member, roomprotocol::RpcFrame call);
  void setNickname(const Member& member, std::string nickname);
  std::chrono::steady_clock::duration setProperties(const Member& member, PropertyUpdate changes);
  void setState(const Member& member, std::uint8_t mask, std::uint8_t flags);
  void setMaster(const Member& member, std::uint32_t actor);
  void closeUser(const Member& member, std::uint32_t actor);
  // A move for the member's seat at the room's server-run table; the reason when it is refused whole.
  std::string tableRequest(const Member& member, std::span<const std::uint8_t> message);

  // Fixed at creation, readable from any thread.
  const std::string& name() const { return mSettings.name; }
  const std::string& appVersion() const { return mAppVersion; }
  unsigned maxUsers() const { return mSettings.maxUsers; }
  std::uint64_t sequence() const { return mSequence; }
  const Properties& lobbyProperties() const { return mLobbyProperties; }

 private:
  struct User {
    std::uint32_t actor;
    Member connection;
    std::string nickname;
    Properties properties;
  };
  struct CachedRpc {
    std::uint32_t sender;
    std::shared_ptr<const FrameBytes> event;
  };
  // What one sender holds of the room's cache.
  struct CacheShare {
    std::size_t calls = 0;
    std::size_t bytes = 0;
  };

  User* find(const RoomConnection* connection);
  User* findActor(std::uint32_t actor);
  void broadcast(const roomprotocol::ServerFrame& frame, const RoomConnection* except = nullptr);
  void broadcast(const std::shared_ptr<const FrameBytes>& frame, const RoomConnection* except = nullptr);
  void removeUser(std::size_t index, LeaveCause cause);
  void changeMaster(std::uint32_t actor);
  std::chrono::steady_clock::duration spend(std::size_t bytes);
  static roomprotocol::WireUser wireUser(const User& user);
  bool cacheHasRoom(std::uint32_t sender, std::size_t bytes, RoomConnection& connection) const;
  void cacheCall(std::uint32_t sender, std::shared_ptr<const FrameBytes> event);
  void dropCachedCalls(std::uint32_t sender);
  // A table the server runs starts once the room is full or its wait for players is over.
  void startTable();
  // Listed in the lobby: a random table (else a private one).
  bool listed() const;
  // The table's timer: its due steps, under the lock.
  void wakeTable();

  const std::string mAppVersion;
  const RoomSettings mSettings;
  const std::uint64_t mSequence;
  Properties mLobbyProperties;
  RoomDirectory& mDirectory;
  const RoomLimits& mLimits;
  RoomMetrics& mMetrics;

  // Guarded by mMutex.
  std::mutex mMutex;
  std::vector<User> mUsers;  // ascending actor numbers, which is join order
  std::uint32_t mNextActor = 1;
  std::uint32_t mMaster = 0;
  std::uint8_t mFlags;
  std::vector<CachedRpc> mCache;
  std::size_t mCacheBytes = 0;
  std::unordered_map<std::uint32_t, CacheShare> mCacheShares;  // by sender
  TokenBucket mFanout;
  std::unique_ptr<RoomTable> mTable;  // set when the creator asked for a server-run table
};

}  // namespace rummy::rooms

#pragma once
// One room: its users in join order, the master, the open/visible flags, the cached remote calls. Every
// change runs on the room's own strand, so all users see the room's events in one order.

#include "Protocol.h"
#include "RoomLimits.h"
#include "RoomMetrics.h"
#include "WireFormat.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace rummy::rooms {

class RoomDirectory;
class RoomSession;

// What a creator asks for; fixed for the room's life except the open and visible flags.
struct RoomSettings {
  std::string name;
  unsigned maxUsers = 0;
  std::uint8_t flags = room_flag::OPEN | room_flag::VISIBLE;
  Properties properties;
  std::vector<std::string> lobbyKeys;
};

class Room : public std::enable_shared_from_this<Room> {
 public:
  Room(boost::asio::io_context& context, std::string appVersion, RoomSettings settings,
       std::uint64_t sequence, RoomDirectory& directory, const RoomLimits& limits, RoomMetrics& metrics);

  // Each of these posts its work onto the room's strand and returns at once; callers are sessions, which
  // post in the order their frames arrived.
  void join(std::shared_ptr<RoomSession> session, std::string nickname, bool created);
  void leave(const std::shared_ptr<RoomSession>& session, LeaveCause cause, bool acknowledge);
  void rpc(const std::shared_ptr<RoomSession>& session, std::shared_ptr<std::string> event, RpcTarget target,
           bool cached);
  void setNickname(const std::shared_ptr<RoomSession>& session, std::string nickname);
  void setProperties(const std::shared_ptr<RoomSession>& session, std::vector<PropertyChange> changes);
  void setState(const std::shared_ptr<RoomSession>& session, std::uint8_t mask, std::uint8_t flags);
  void setMaster(const std::shared_ptr<RoomSession>& session, std::uint32_t actor);
  void closeUser(const std::shared_ptr<RoomSession>& session, std::uint32_t actor);

  // Fixed at creation, readable from any thread.
  const std::string& name() const { return mSettings.name; }
  const std::string& appVersion() const { return mAppVersion; }
  unsigned maxUsers() const { return mSettings.maxUsers; }
  std::uint64_t sequence() const { return mSequence; }
  const Properties& lobbyProperties() const { return mLobbyProperties; }

 private:
  friend class RoomDirectory;

  struct User {
    std::uint32_t actor;
    std::shared_ptr<RoomSession> session;
    std::string nickname;
    Properties properties;
  };
  struct CachedRpc {
    std::uint32_t sender;
    std::shared_ptr<const std::string> event;
  };
  // What one sender holds of the room's cache.
  struct CacheShare {
    std::size_t calls = 0;
    std::size_t bytes = 0;
  };

  User* find(const RoomSession* session);
  User* findActor(std::uint32_t actor);
  void broadcast(const std::shared_ptr<const std::string>& frame, const RoomSession* except = nullptr);
  void removeUser(std::size_t index, LeaveCause cause);
  void changeMaster(std::uint32_t actor);
  void writeUser(FrameWriter& out, const User& user) const;
  bool cacheHasRoom(std::uint32_t sender, std::size_t bytes, RoomSession& session) const;
  void cacheCall(std::uint32_t sender, std::shared_ptr<const std::string> event);
  void dropCachedCalls(std::uint32_t sender);

  boost::asio::strand<boost::asio::io_context::executor_type> mStrand;
  const std::string mAppVersion;
  const RoomSettings mSettings;
  const std::uint64_t mSequence;
  Properties mLobbyProperties;
  RoomDirectory& mDirectory;
  const RoomLimits& mLimits;
  RoomMetrics& mMetrics;

  // Strand state.
  std::vector<User> mUsers;  // ascending actor numbers, which is join order
  std::uint32_t mNextActor = 1;
  std::uint32_t mMaster = 0;
  std::uint8_t mFlags;
  std::vector<CachedRpc> mCache;
  std::size_t mCacheBytes = 0;
  std::unordered_map<std::uint32_t, CacheShare> mCacheShares;  // by sender

  // Admission state, guarded by the directory's mutex: what joins are checked against.
  bool mAdmitOpen;
  bool mAdmitVisible;
  unsigned mAdmitUsers = 0;     // users in the room plus joins on their way
  bool mListed = true;          // still in the directory
  bool mAdmitJoinable = false;  // filed in the lobby's joinable index
};

}  // namespace rummy::rooms

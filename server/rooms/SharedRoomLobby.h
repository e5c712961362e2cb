#pragma once
// The lobby of a node among several: admission goes through the shared lobby in Redis first, and a seat in
// one of this node's rooms is then taken in its RoomDirectory, which keeps the rooms themselves. A room of
// another node is answered with its address and a ticket. As the directory's observer it gives seats back
// to the shared lobby and ends a room only when the shared lobby says its last seat went. While Redis does
// not answer, lobby requests are refused with SERVICE_UNAVAILABLE; rooms already running carry on.

#include "InMemoryRoomDirectory.h"
#include "RoomLobby.h"
#include "SharedLobby.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace rummy::rooms {

class SharedRoomLobby : public RoomLobby, public RoomDirectoryObserver {
 public:
  SharedRoomLobby(InMemoryRoomDirectory& directory, const RoomLimits& limits,
                  std::shared_ptr<lobby::SharedLobby> shared, std::shared_ptr<redis::RedisClient> redis);
  ~SharedRoomLobby() override;

  void create(const LobbyCaller& caller, RoomSettings settings, Done done) override;
  void join(const LobbyCaller& caller, const std::string& name, Done done) override;
  void joinOrCreate(const LobbyCaller& caller, RoomSettings settings, Done done) override;
  void joinRandom(const LobbyCaller& caller, unsigned maxUsers, const Properties& filter, Done done) override;
  void claim(const std::string& ticket, Done done) override;
  void withdraw(const std::string& redirectNode, const std::string& ticket) override;
  void list(const std::string& appVersion, std::uint32_t cursor, ListDone done) override;
  void appendMetrics(std::string& out) const override;
  void stop() override;

  void seatReleased(const Room& room) override;
  void stateChanged(const Room& room, bool open, bool visible) override;

 private:
  lobby::SharedLobby::RoomRequest requestOf(const LobbyCaller& caller, const RoomSettings& settings) const;
  // The shared lobby's answer turned into a seat here (taken in the directory), a redirect or a refusal.
  void settle(const std::string& appVersion, std::shared_ptr<RoomSettings> settings,
              const lobby::SharedAdmission& shared, const Done& done);
  // Gives a seat back to the shared lobby; kept for later while Redis does not answer.
  void giveBack(const std::string& appVersion, const std::string& name);
  void retryGiveBacks();
  // After a reconnect: the rooms this node holds are filed again where Redis lost them.
  void restoreRooms();

  InMemoryRoomDirectory& mDirectory;
  const RoomLimits& mLimits;
  std::shared_ptr<lobby::SharedLobby> mShared;
  std::shared_ptr<redis::RedisClient> mRedis;
  std::mutex mPendingMutex;
  std::vector<std::pair<std::string, std::string>> mPendingGiveBacks;  // (version, name)
};

}  // namespace rummy::rooms

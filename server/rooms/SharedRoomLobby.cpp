#include "SharedRoomLobby.h"

#include <cstdio>

#include "MetricsText.h"

namespace rummy::rooms {
namespace {

using Outcome = lobby::SharedAdmission::Outcome;
using Mode = lobby::SharedLobby::Mode;

LobbyAnswer refused(ErrorCode code) {
  return {{nullptr, false, code}, {}, {}, {}};
}

}  // namespace

SharedRoomLobby::SharedRoomLobby(InMemoryRoomDirectory& directory, const RoomLimits& limits,
                                 std::shared_ptr<lobby::SharedLobby> shared,
                                 std::shared_ptr<redis::RedisClient> redis)
    : mDirectory(directory), mLimits(limits), mShared(std::move(shared)), mRedis(std::move(redis)) {
  mDirectory.setObserver(this);
  // A node is in the lobby from its first connection on, not from its first scheduled heartbeat.
  mRedis->setOnConnected([this] {
    // Seats given back first: on a Redis that kept its data they count, on one that lost it they find no
    // room; either way the rooms filed again afterwards hold what this node holds.
    mShared->loadScripts();
    mShared->heartbeat();
    retryGiveBacks();
    restoreRooms();
  });
  mShared->start([this](std::vector<lobby::ClaimedSeat> rooms) {
    for (const auto& room : rooms) mDirectory.endIfEmpty(room.appVersion, room.roomName);
  });
}

SharedRoomLobby::~SharedRoomLobby() {
  mDirectory.setObserver(nullptr);
  stop();
}

// The node leaves the lobby at once (its rooms are swept by the others), then the link closes.
void SharedRoomLobby::stop() {
  mRedis->setOnConnected(nullptr);
  mShared->stop([redis = mRedis] { redis->stop(); });
}

lobby::SharedLobby::RoomRequest SharedRoomLobby::requestOf(const LobbyCaller& caller,
                                                           const RoomSettings& settings) const {
  return {caller.appVersion,           settings.name,    settings.maxUsers, settings.flags,
          lobbyPropertiesOf(settings), mLimits.maxRooms, caller.address};
}

void SharedRoomLobby::settle(const std::string& appVersion, std::shared_ptr<RoomSettings> settings,
                             const lobby::SharedAdmission& shared, const Done& done) {
  switch (shared.outcome) {
    case Outcome::Unavailable:
      return done(refused(ErrorCode::SERVICE_UNAVAILABLE));
    case Outcome::Refused:
      return done(refused(shared.error));
    case Outcome::Redirected:
      return done({{nullptr, false, {}}, shared.url, shared.ticket, shared.homeNode});
    case Outcome::Seated:
      break;
  }
  Admission local = shared.created && settings ? mDirectory.create(appVersion, std::move(*settings))
                                               : mDirectory.join(appVersion, shared.roomName);
  // The shared lobby and this directory disagree only for a moment (a flag on its way, a room ending
  // here): the seat goes back and the user hears this directory's answer.
  if (!local.room) giveBack(appVersion, shared.roomName);
  done({std::move(local), {}, {}, {}});
}

void SharedRoomLobby::create(const LobbyCaller& caller, RoomSettings settings, Done done) {
  auto kept = std::make_shared<RoomSettings>(std::move(settings));
  mShared->admit(Mode::Create, requestOf(caller, *kept),
                 [this, appVersion = caller.appVersion, kept, done = std::move(done)](
                     lobby::SharedAdmission shared) { settle(appVersion, kept, shared, done); });
}

void SharedRoomLobby::join(const LobbyCaller& caller, const std::string& name, Done done) {
  lobby::SharedLobby::RoomRequest request{caller.appVersion, name,          0, 0, {},
                                          mLimits.maxRooms,  caller.address};
  mShared->admit(Mode::Join, request,
                 [this, appVersion = caller.appVersion, done = std::move(done)](
                     lobby::SharedAdmission shared) { settle(appVersion, nullptr, shared, done); });
}

void SharedRoomLobby::joinOrCreate(const LobbyCaller& caller, RoomSettings settings, Done done) {
  auto kept = std::make_shared<RoomSettings>(std::move(settings));
  mShared->admit(Mode::JoinOrCreate, requestOf(caller, *kept),
                 [this, appVersion = caller.appVersion, kept, done = std::move(done)](
                     lobby::SharedAdmission shared) { settle(appVersion, kept, shared, done); });
}

void SharedRoomLobby::joinRandom(const LobbyCaller& caller, unsigned maxUsers, const Properties& filter,
                                 Done done) {
  mShared->admitRandom(caller.appVersion, caller.address, maxUsers, filter,
                       [this, appVersion = caller.appVersion, done = std::move(done)](
                           lobby::SharedAdmission shared) { settle(appVersion, nullptr, shared, done); });
}

void SharedRoomLobby::claim(const std::string& ticket, Done done) {
  mShared->claim(
      ticket, [this, done = std::move(done)](std::optional<lobby::ClaimedSeat> seat, bool unavailable) {
        if (!seat)
          return done(refused(unavailable ? ErrorCode::SERVICE_UNAVAILABLE : ErrorCode::ROOM_NOT_FOUND));
        Admission local = mDirectory.join(seat->appVersion, seat->roomName);
        if (!local.room) giveBack(seat->appVersion, seat->roomName);
        done({std::move(local), {}, {}, {}});
      });
}

void SharedRoomLobby::withdraw(const std::string& redirectNode, const std::string& ticket) {
  mShared->withdraw(redirectNode, ticket);
}

// The page is read from the shared lobby in one step, then cut to the same bounds as the node's own
// directory cuts it.
void SharedRoomLobby::list(const std::string& appVersion, std::uint32_t cursor, ListDone done) {
  mShared->list(appVersion, cursor, ROOM_LIST_PAGE_ROOMS,
                [done = std::move(done)](std::optional<lobby::SharedRoomPage> shared) {
                  if (!shared) return done(std::nullopt);
                  RoomPageBuilder page;
                  bool more = shared->more;
                  for (auto& room : shared->rooms) {
                    const std::uint8_t flags = (room.open ? room_flag::OPEN : 0) | room_flag::VISIBLE;
                    if (!page.add({std::move(room.name), room.users, room.maxUsers, flags,
                                   std::move(room.lobbyProperties)},
                                  room.sequence)) {
                      more = true;
                      break;
                    }
                  }
                  done(std::move(page).finish(more));
                });
}

// ---- the directory's seats -------------------------------------------------------------------------------

void SharedRoomLobby::seatReleased(const Room& room) {
  giveBack(room.appVersion(), room.name());
}

void SharedRoomLobby::stateChanged(const Room& room, bool open, bool visible) {
  mShared->setState(room.appVersion(), room.name(), open, visible);
}

void SharedRoomLobby::giveBack(const std::string& appVersion, const std::string& name) {
  mShared->release(appVersion, name, [this, appVersion, name](std::optional<bool> ended) {
    if (!ended) {
      // Redis is away: the room ends here if it is empty, and the shared lobby hears of the seat later.
      mDirectory.endIfEmpty(appVersion, name);
      std::lock_guard lock(mPendingMutex);
      mPendingGiveBacks.emplace_back(appVersion, name);
      return;
    }
    if (*ended) mDirectory.endIfEmpty(appVersion, name);
  });
}

void SharedRoomLobby::retryGiveBacks() {
  std::vector<std::pair<std::string, std::string>> pending;
  {
    std::lock_guard lock(mPendingMutex);
    pending.swap(mPendingGiveBacks);
  }
  if (!pending.empty())
    std::fprintf(stderr, "info: lobby: giving back %zu seats kept while Redis was away\n", pending.size());
  for (const auto& [appVersion, name] : pending) giveBack(appVersion, name);
}

void SharedRoomLobby::restoreRooms() {
  for (auto& room : mDirectory.everyRoom()) {
    auto& summary = room.summary;
    if (summary.users == 0) continue;  // ending: its last seat is on its way back
    mShared->restore(room.appVersion,
                     {std::move(summary.name), summary.users, summary.maxUsers,
                      (summary.flags & room_flag::OPEN) != 0, std::move(summary.lobbyProperties)},
                     room.visible);
  }
}

void SharedRoomLobby::appendMetrics(std::string& out) const {
  mRedis->metrics().appendTo(out);
  server::appendMetricHeader(out, "rummy_rooms_redirects_total", "counter",
                             "Joins answered with the address of the room's node.");
  server::appendMetricSample(out, "rummy_rooms_redirects_total", "", mShared->redirects());
}

}  // namespace rummy::rooms

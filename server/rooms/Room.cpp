/*
 * Carries out the requests of a room's members and turns them into events for everyone seated. The
 * public entry points here take mMutex, look the caller up in mUsers, change the state, then queue
 * the resulting frames on the members' connections before the lock goes. The private helpers take
 * no lock and expect it held. The mutex is not recursive, so neither the directory nor the table
 * may call back into a public member that locks while the room is calling them. Queuing a frame
 * does not write it on the caller's thread, so a slow receiver does not hold the lock.
 */
#include "Room.h"

#include "RoomConnection.h"
#include "RoomDirectory.h"
#include "RoomTable.h"

#include <algorithm>

namespace rummy::rooms {

using namespace roomprotocol;

// Only the open and visible bits are copied into mFlags, which changes later; other bits, such as
// the cache cleanup one, are read from the constant mSettings.flags. mSettings is declared before
// mFlags and mFanout, so it is already filled when the initializers read it.
Room::Room(std::string appVersion, RoomSettings settings, std::uint64_t sequence, RoomDirectory& directory,
           const RoomLimits& limits, RoomMetrics& metrics)
    : mAppVersion(std::move(appVersion)),
      mSettings(std::move(settings)),
      mSequence(sequence),
      mDirectory(directory),
      mLimits(limits),
      mMetrics(metrics),
      mFlags(mSettings.flags & (room_flag::OPEN | room_flag::VISIBLE)),
      mFanout(static_cast<double>(limits.roomBytesPerSecond),
              2.0 * static_cast<double>(limits.roomBytesPerSecond)) {
  mLobbyProperties = lobbyPropertiesOf(mSettings);
  if (RoomTable::wanted(mSettings.properties))
    mTable = std::make_unique<RoomTable>(mSettings.maxUsers,
                                         listed() ? limits.tableWaitSeconds : limits.privateTableWaitSeconds,
                                         [this](std::uint32_t actor, std::vector<std::uint8_t> message) {
                                           // Runs while the room is calling into its table, so
                                           // mMutex is already held and must not be taken here. A
                                           // message for an actor that has left finds no user and
                                           // is dropped. Capturing this is sound because the room
                                           // owns the table.
                                           if (User* user = findActor(actor))
                                             user->connection->send(TableUpdateFrame{std::move(message)});
                                         });
}

// Defined here because the header only forward-declares RoomTable, and destroying the unique_ptr
// needs the complete type.
Room::~Room() = default;

Properties lobbyPropertiesOf(const RoomSettings& settings) {
  Properties listed;
  for (const auto& key : settings.lobbyKeys) {
    auto found = std::find_if(settings.properties.begin(), settings.properties.end(),
                              [&](const auto& entry) { return entry.first == key; });
    // A key that names no property is skipped, so the result can be shorter than the key list; a
    // key given twice is listed twice.
    if (found != settings.properties.end()) listed.push_back(*found);
  }
  return listed;
}

// The pointer refers into mUsers, so it holds only until a user is added or removed, and only
// under the lock.
Room::User* Room::find(const RoomConnection* connection) {
  for (auto& user : mUsers) {
    if (user.connection.get() == connection) return &user;
  }
  return nullptr;
}

Room::User* Room::findActor(std::uint32_t actor) {
  for (auto& user : mUsers) {
    if (user.actor == actor) return &user;
  }
  return nullptr;
}

// All receivers share one encoded buffer. A null frame is one that could not be encoded, and
// nobody gets it.
void Room::broadcast(const std::shared_ptr<const FrameBytes>& frame, const RoomConnection* except) {
  if (!frame) return;
  for (auto& user : mUsers) {
    if (user.connection.get() != except) user.connection->deliver(frame);
  }
}

void Room::broadcast(const ServerFrame& frame, const RoomConnection* except) {
  broadcast(RoomConnection::encode(frame), except);
}

WireUser Room::wireUser(const User& user) {
  return {user.actor, user.nickname, user.properties};
}

// The sender of what was just relayed waits while the room's budget is in debt, so a flood slows its
// sender instead of filling the other members' queues.
std::chrono::steady_clock::duration Room::spend(std::size_t bytes) {
  const auto now = std::chrono::steady_clock::now();
  mFanout.charge(static_cast<double>(bytes), now);
  return mFanout.debt(now);
}

void Room::join(Member member, std::string nickname, bool created) {
  std::lock_guard lock(mMutex);
  User user{mNextActor++, std::move(member), std::move(nickname), {}};
  // 0 means no master. Numbers start at 1, so the first to enter an empty room takes the role.
  if (mMaster == 0) mMaster = user.actor;
  ++mMetrics.usersInRooms;
  // Sent before the newcomer is added, so only the others get it; the newcomer learns the full
  // list, itself included, from the JoinedFrame.
  broadcast(UserJoinedFrame{wireUser(user)});

  mUsers.push_back(std::move(user));
  const User& me = mUsers.back();
  JoinedFrame joined{created ? std::uint8_t{1} : std::uint8_t{0},
                     mSettings.name,
                     me.actor,
                     mMaster,
                     static_cast<std::uint8_t>(mSettings.maxUsers),
                     mFlags,
                     mSettings.properties,
                     mSettings.lobbyKeys,
                     {}};
  joined.users.reserve(mUsers.size());
  for (const auto& each : mUsers) joined.users.push_back(wireUser(each));
  me.connection->send(joined);
  // The replay follows the JoinedFrame and precedes any live event, since the lock is held
  // throughout. It is queued as uncounted, so a large cache does not push the newcomer over its
  // outbound limit.
  if (!mCache.empty()) {
    std::vector<std::shared_ptr<const FrameBytes>> replay;
    replay.reserve(mCache.size());
    for (const auto& cached : mCache) replay.push_back(cached.event);
    me.connection->deliverReplay(std::move(replay));
  }
  if (mTable && !mTable->started()) {
    if (mUsers.size() == 1) {
      // The closure holds the room weakly, so a pending wait does not keep an abandoned room
      // alive.
      mTable->waitForPlayers([room = weak_from_this()] {
        if (auto alive = room.lock()) alive->wakeTable();
      });
    } else if (!listed()) {
      mTable->shortenWait(mLimits.privateTableWaitAfterJoinSeconds);
    }
    // With maxUsers 4, the fourth join starts the table at once instead of waiting for the timer.
    // The newcomer already has its JoinedFrame by then, so it understands what the table sends.
    if (mUsers.size() >= mSettings.maxUsers) startTable();
  }
}

bool Room::listed() const {
  return !mSettings.lobbyKeys.empty();
}

void Room::startTable() {
  std::vector<std::uint32_t> actors;
  for (const User& user : mUsers) actors.push_back(user.actor);
  // Nobody joins a table under way: closed and hidden before the deal, as the game's master closes a table of
  // peers.
  mFlags = static_cast<std::uint8_t>(mFlags & ~(room_flag::OPEN | room_flag::VISIBLE));
  mDirectory.updateState(*this, false, false);
  broadcast(RoomStateFrame{mFlags});
  mTable->start(actors);
}

// Entered from the table's timer, so it takes the lock itself. If the wait ends with nobody
// seated, nothing starts; the next user to join is alone again and begins a new wait.
void Room::wakeTable() {
  std::lock_guard lock(mMutex);
  if (mTable->started()) {
    mTable->wake();
  } else if (mTable->waitOver() && !mUsers.empty()) {
    startTable();
  }
}

std::string Room::tableRequest(const Member& member, std::span<const std::uint8_t> message) {
  std::lock_guard lock(mMutex);
  const User* user = find(member.get());
  // An empty answer means no refusal to report, so a request from someone who has just lost the
  // seat is ignored silently.
  if (!user) return {};
  if (!mTable) return "this room's table is not run by the server";
  return mTable->request(user->actor, message);
}

void Room::leave(const Member& member, LeaveCause cause, bool acknowledge) {
  std::lock_guard lock(mMutex);
  auto found =
      std::find_if(mUsers.begin(), mUsers.end(), [&](const User& user) { return user.connection == member; });
  if (found != mUsers.end()) removeUser(static_cast<std::size_t>(found - mUsers.begin()), cause);
  // Sent even if the member had no seat here. Since it has been removed by now, no later broadcast
  // of this room follows the acknowledgement.
  if (acknowledge) member->send(LeftFrame{});
}

// Announces the departure (with the user's last properties), hands the master role on to the lowest
// remaining number and gives the seat back to the directory.
void Room::removeUser(std::size_t index, LeaveCause cause) {
  // Moved out before the erase because the number and properties are still needed below. With the
  // user gone from mUsers, neither the table's messages nor the broadcast reach the one leaving.
  User user = std::move(mUsers[index]);
  mUsers.erase(mUsers.begin() + static_cast<std::ptrdiff_t>(index));
  if (mTable) mTable->away(user.actor);
  --mMetrics.usersInRooms;
  broadcast(UserLeftFrame{user.actor, static_cast<std::uint8_t>(cause), std::move(user.properties)});

  if (mSettings.flags & room_flag::CLEANUP_CACHE_ON_LEAVE) dropCachedCalls(user.actor);
  // Cached calls do not outlive the last user, whatever the cleanup flag says. mNextActor is not
  // reset, so a later joiner gets a fresh number. Otherwise front() is the lowest number, because
  // users are appended with rising numbers and erasing keeps the order.
  if (mUsers.empty()) {
    mMaster = 0;
    mCache.clear();
    mCacheBytes = 0;
    mCacheShares.clear();
  } else if (user.actor == mMaster) {
    changeMaster(mUsers.front().actor);
  }
  mDirectory.release(*this);
}

// The cache is bounded in calls and in bytes, and each sender may hold its share of both (the bound divided
// by the room's maxUsers), so that no member fills it for the others.
bool Room::cacheHasRoom(std::uint32_t sender, std::size_t bytes, RoomConnection& connection) const {
  if (mCache.size() >= mLimits.maxCachedRpcs || mCacheBytes + bytes > mLimits.maxCachedRpcBytes) {
    connection.sendError(ClientOp::RPC, ErrorCode::CACHE_FULL, "the room holds its maximum of cached calls");
    return false;
  }
  // At least one seat, so the divisions below cannot divide by zero. With 100 calls and 8 seats
  // each sender may hold 12; with 3 calls and 8 seats the quotient is 0 and is raised to 1. The
  // byte share is not raised.
  const std::size_t seats = std::max(1u, mSettings.maxUsers);
  const std::size_t callShare = std::max<std::size_t>(1, mLimits.maxCachedRpcs / seats);
  const std::size_t byteShare = mLimits.maxCachedRpcBytes / seats;
  auto held = mCacheShares.find(sender);
  const CacheShare share = held == mCacheShares.end() ? CacheShare{} : held->second;
  if (share.calls >= callShare || share.bytes + bytes > byteShare) {
    connection.sendError(ClientOp::RPC, ErrorCode::CACHE_FULL,
                         "the sender holds its share of the room's cached calls");
    return false;
  }
  return true;
}

// Call only after cacheHasRoom has agreed, under the same lock. The total and the sender's share
// grow by the same size, which dropCachedCalls relies on when it subtracts the whole share at
// once.
void Room::cacheCall(std::uint32_t sender, std::shared_ptr<const FrameBytes> event) {
  CacheShare& share = mCacheShares[sender];
  ++share.calls;
  share.bytes += event->size();
  mCacheBytes += event->size();
  mCache.push_back({sender, std::move(event)});
}

void Room::dropCachedCalls(std::uint32_t sender) {
  auto held = mCacheShares.find(sender);
  if (held == mCacheShares.end()) return;
  mCacheBytes -= held->second.bytes;
  mCacheShares.erase(held);
  std::erase_if(mCache, [&](const CachedRpc& cached) { return cached.sender == sender; });
}

void Room::changeMaster(std::uint32_t actor) {
  const std::uint32_t previous = mMaster;
  mMaster = actor;
  broadcast(MasterChangedFrame{actor, previous});
}

std::chrono::steady_clock::duration Room::rpc(const Member& member, RpcFrame call) {
  std::lock_guard lock(mMutex);
  User* sender = find(member.get());
  if (sender == nullptr) return {};
  const bool cached = call.target & RPC_CACHED_BIT;
  // The cached bit is stripped here, so the event names the plain target for live receivers and
  // replayed ones alike.
  const auto target = static_cast<RpcTarget>(call.target & ~RPC_CACHED_BIT);
  const std::uint32_t actor = sender->actor;
  // The arguments move from the call into the event: the server never reads them.
  auto frame = RoomConnection::encode(RpcEventFrame{actor, static_cast<std::uint8_t>(target),
                                                    std::move(call.name), std::move(call.arguments)});
  if (!frame) return {};
  // Checked before anything is relayed: a call that cannot be cached reaches nobody, so those
  // present and those who join later do not end up with different histories.
  if (cached && !cacheHasRoom(actor, frame->size(), *member)) return {};
  switch (target) {
    case RpcTarget::ALL:
    // Both skip the sender; ALL_VIA_SERVER differs in sending the event back to it as well, in the
    // room's order.
    case RpcTarget::OTHERS:
      broadcast(frame, member.get());
      break;
    case RpcTarget::ALL_VIA_SERVER:
      broadcast(frame);
      break;
    case RpcTarget::MASTER:
      if (actor != mMaster) {
        if (User* master = findActor(mMaster)) master->connection->deliver(frame);
      }
      break;
  }
  // Stored under the same lock as the relay, so a user who joins gets the call either live or from
  // the replay, not both.
  if (cached) cacheCall(actor, frame);
  return spend(frame->size());
}

void Room::setNickname(const Member& member, std::string nickname) {
  std::lock_guard lock(mMutex);
  User* user = find(member.get());
  if (user == nullptr) return;
  user->nickname = std::move(nickname);
  broadcast(UserNicknameFrame{user->actor, user->nickname});
}

std::chrono::steady_clock::duration Room::setProperties(const Member& member, PropertyUpdate changes) {
  std::lock_guard lock(mMutex);
  User* user = find(member.get());
  if (user == nullptr) return {};
  // All or nothing: the count is checked on the result before anything changes.
  Properties next = user->properties;
  for (const auto& change : changes) {
    auto found =
        std::find_if(next.begin(), next.end(), [&](const auto& entry) { return entry.first == change.key; });
    if (!change.value) {
      if (found != next.end()) next.erase(found);
    } else if (found != next.end()) {
      found->second = *change.value;
    } else {
      next.emplace_back(change.key, *change.value);
    }
  }
  if (next.size() > mLimits.maxProperties) {
    member->sendError(ClientOp::SET_USER_PROPS, ErrorCode::TOO_MANY_PROPERTIES,
                      "a user holds at most " + std::to_string(mLimits.maxProperties) + " properties");
    return {};
  }
  user->properties = std::move(next);
  // Carries only the changes, not the whole set, and goes to the sender too.
  auto frame = RoomConnection::encode(UserPropsFrame{user->actor, std::move(changes)});
  if (!frame) return {};
  broadcast(frame);
  return spend(frame->size());
}

void Room::setState(const Member& member, std::uint8_t mask, std::uint8_t flags) {
  std::lock_guard lock(mMutex);
  User* user = find(member.get());
  if (user == nullptr) return;
  if (user->actor != mMaster) {
    member->sendError(ClientOp::SET_ROOM_STATE, ErrorCode::NOT_MASTER,
                      "only the master opens or hides the room");
    return;
  }
  // Bits outside the mask keep their value: with mFlags 3, mask 1 and flags 0 the result is 2.
  mFlags = static_cast<std::uint8_t>((mFlags & ~mask) | (flags & mask));
  mDirectory.updateState(*this, mFlags & room_flag::OPEN, mFlags & room_flag::VISIBLE);
  broadcast(RoomStateFrame{mFlags});
}

void Room::setMaster(const Member& member, std::uint32_t actor) {
  std::lock_guard lock(mMutex);
  User* user = find(member.get());
  if (user == nullptr) return;
  if (user->actor != mMaster) {
    member->sendError(ClientOp::SET_MASTER, ErrorCode::NOT_MASTER, "only the master hands the role on");
    return;
  }
  if (findActor(actor) == nullptr) {
    member->sendError(ClientOp::SET_MASTER, ErrorCode::NO_SUCH_USER, "no such user in the room");
    return;
  }
  if (actor == mMaster) {
    // Nothing changes, so only the asker hears that it already holds the role.
    member->send(MasterChangedFrame{actor, actor});
    return;
  }
  changeMaster(actor);
}

void Room::closeUser(const Member& member, std::uint32_t actor) {
  std::lock_guard lock(mMutex);
  User* user = find(member.get());
  if (user == nullptr) return;
  if (user->actor != mMaster) {
    member->sendError(ClientOp::CLOSE_USER, ErrorCode::NOT_MASTER, "only the master closes a connection");
    return;
  }
  auto target =
      std::find_if(mUsers.begin(), mUsers.end(), [&](const User& other) { return other.actor == actor; });
  if (target == mUsers.end() || target->connection == member) {
    member->sendError(ClientOp::CLOSE_USER, ErrorCode::NO_SUCH_USER, "no other user with that number");
    return;
  }
  // The close is only posted to the target's executor, so it cannot re-enter this locked room.
  // Removing the user right away makes the others see this cause; a leave that follows from the
  // closing connection finds no seat to give back.
  target->connection->closeWith(close_code::CLOSED_BY_MASTER, "closed by the room's master");
  removeUser(static_cast<std::size_t>(target - mUsers.begin()), LeaveCause::CLOSED_BY_MASTER);
}

}  // namespace rummy::rooms

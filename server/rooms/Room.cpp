#include "Room.h"

#include "RoomDirectory.h"
#include "RoomSession.h"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace rummy::rooms {

namespace {

std::shared_ptr<const std::string> shared(FrameWriter& writer) {
  return std::make_shared<const std::string>(writer.take());
}

}  // namespace

Room::Room(boost::asio::io_context& context, std::string appVersion, RoomSettings settings,
           std::uint64_t sequence, RoomDirectory& directory, const RoomLimits& limits, RoomMetrics& metrics)
    : mStrand(boost::asio::make_strand(context)),
      mAppVersion(std::move(appVersion)),
      mSettings(std::move(settings)),
      mSequence(sequence),
      mDirectory(directory),
      mLimits(limits),
      mMetrics(metrics),
      mFlags(mSettings.flags & (room_flag::OPEN | room_flag::VISIBLE)),
      mAdmitOpen(mSettings.flags & room_flag::OPEN),
      mAdmitVisible(mSettings.flags & room_flag::VISIBLE) {
  for (const auto& key : mSettings.lobbyKeys) {
    auto found = std::find_if(mSettings.properties.begin(), mSettings.properties.end(),
                              [&](const auto& entry) { return entry.first == key; });
    if (found != mSettings.properties.end()) mLobbyProperties.push_back(*found);
  }
}

Room::User* Room::find(const RoomSession* session) {
  for (auto& user : mUsers) {
    if (user.session.get() == session) return &user;
  }
  return nullptr;
}

Room::User* Room::findActor(std::uint32_t actor) {
  for (auto& user : mUsers) {
    if (user.actor == actor) return &user;
  }
  return nullptr;
}

void Room::broadcast(const std::shared_ptr<const std::string>& frame, const RoomSession* except) {
  for (auto& user : mUsers) {
    if (user.session.get() != except) user.session->deliver(frame);
  }
}

void Room::writeUser(FrameWriter& out, const User& user) const {
  out.u32(user.actor).str(user.nickname).props(user.properties);
}

void Room::join(std::shared_ptr<RoomSession> session, std::string nickname, bool created) {
  boost::asio::post(mStrand, [self = shared_from_this(), session = std::move(session),
                              nickname = std::move(nickname), created]() mutable {
    User user{self->mNextActor++, std::move(session), std::move(nickname), {}};
    if (self->mMaster == 0) self->mMaster = user.actor;
    ++self->mMetrics.usersInRooms;

    FrameWriter joined(static_cast<std::uint8_t>(ServerOp::USER_JOINED), 16 + user.nickname.size());
    self->writeUser(joined, user);
    self->broadcast(shared(joined));

    self->mUsers.push_back(std::move(user));
    const User& me = self->mUsers.back();
    FrameWriter welcome(static_cast<std::uint8_t>(ServerOp::JOINED), 64);
    welcome.u8(created ? 1 : 0)
        .str(self->mSettings.name)
        .u32(me.actor)
        .u32(self->mMaster)
        .u8(static_cast<std::uint8_t>(self->mSettings.maxUsers))
        .u8(self->mFlags)
        .props(self->mSettings.properties)
        .keys(self->mSettings.lobbyKeys)
        .u16(static_cast<std::uint16_t>(self->mUsers.size()));
    for (const auto& user : self->mUsers) self->writeUser(welcome, user);
    me.session->deliver(shared(welcome));
    if (!self->mCache.empty()) {
      std::vector<std::shared_ptr<const std::string>> replay;
      replay.reserve(self->mCache.size());
      for (const auto& cached : self->mCache) replay.push_back(cached.event);
      me.session->deliverReplay(std::move(replay));
    }
  });
}

void Room::leave(const std::shared_ptr<RoomSession>& session, LeaveCause cause, bool acknowledge) {
  boost::asio::post(mStrand, [self = shared_from_this(), session, cause, acknowledge] {
    auto found = std::find_if(self->mUsers.begin(), self->mUsers.end(),
                              [&](const User& user) { return user.session == session; });
    if (found != self->mUsers.end())
      self->removeUser(static_cast<std::size_t>(found - self->mUsers.begin()), cause);
    if (acknowledge) {
      FrameWriter left(static_cast<std::uint8_t>(ServerOp::LEFT));
      session->deliver(shared(left));
    }
  });
}

// Strand only. Announces the departure (with the user's last properties), hands the master role on to the
// lowest remaining number and gives the seat back to the directory.
void Room::removeUser(std::size_t index, LeaveCause cause) {
  User user = std::move(mUsers[index]);
  mUsers.erase(mUsers.begin() + static_cast<std::ptrdiff_t>(index));
  --mMetrics.usersInRooms;

  FrameWriter left(static_cast<std::uint8_t>(ServerOp::USER_LEFT), 16);
  left.u32(user.actor).u8(static_cast<std::uint8_t>(cause)).props(user.properties);
  broadcast(shared(left));

  if (mSettings.flags & room_flag::CLEANUP_CACHE_ON_LEAVE) dropCachedCalls(user.actor);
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

// Strand only. The cache is bounded in calls and in bytes, and each sender may hold its share of both (the
// bound divided by the room's maxUsers), so that no member fills it for the others.
bool Room::cacheHasRoom(std::uint32_t sender, std::size_t bytes, RoomSession& session) const {
  if (mCache.size() >= mLimits.maxCachedRpcs || mCacheBytes + bytes > mLimits.maxCachedRpcBytes) {
    session.deliverError(ClientOp::RPC, ErrorCode::CACHE_FULL, "the room holds its maximum of cached calls");
    return false;
  }
  const std::size_t seats = std::max(1u, mSettings.maxUsers);
  const std::size_t callShare = std::max<std::size_t>(1, mLimits.maxCachedRpcs / seats);
  const std::size_t byteShare = mLimits.maxCachedRpcBytes / seats;
  auto held = mCacheShares.find(sender);
  const CacheShare share = held == mCacheShares.end() ? CacheShare{} : held->second;
  if (share.calls >= callShare || share.bytes + bytes > byteShare) {
    session.deliverError(ClientOp::RPC, ErrorCode::CACHE_FULL,
                         "the sender holds its share of the room's cached calls");
    return false;
  }
  return true;
}

void Room::cacheCall(std::uint32_t sender, std::shared_ptr<const std::string> event) {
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
  FrameWriter changed(static_cast<std::uint8_t>(ServerOp::MASTER_CHANGED), 9);
  changed.u32(actor).u32(previous);
  broadcast(shared(changed));
}

void Room::rpc(const std::shared_ptr<RoomSession>& session, std::shared_ptr<std::string> event,
               RpcTarget target, bool cached) {
  boost::asio::post(mStrand, [self = shared_from_this(), session, event = std::move(event), target, cached] {
    User* sender = self->find(session.get());
    if (sender == nullptr) return;  // closed by the master a moment ago
    if (cached && !self->cacheHasRoom(sender->actor, event->size(), *session)) return;
    // The sender's stamp goes into the slot the session left for it.
    const std::uint32_t actor = sender->actor;
    for (int i = 0; i < 4; ++i) (*event)[1 + i] = static_cast<char>((actor >> (8 * i)) & 0xff);
    std::shared_ptr<const std::string> frame = std::move(event);

    switch (target) {
      case RpcTarget::ALL:
      case RpcTarget::OTHERS:
        self->broadcast(frame, session.get());
        break;
      case RpcTarget::ALL_VIA_SERVER:
        self->broadcast(frame);
        break;
      case RpcTarget::MASTER:
        if (actor != self->mMaster) {
          if (User* master = self->findActor(self->mMaster)) master->session->deliver(frame);
        }
        break;
    }
    if (cached) self->cacheCall(actor, std::move(frame));
  });
}

void Room::setNickname(const std::shared_ptr<RoomSession>& session, std::string nickname) {
  boost::asio::post(mStrand, [self = shared_from_this(), session, nickname = std::move(nickname)]() mutable {
    User* user = self->find(session.get());
    if (user == nullptr) return;
    user->nickname = std::move(nickname);
    FrameWriter changed(static_cast<std::uint8_t>(ServerOp::USER_NICKNAME), 8 + user->nickname.size());
    changed.u32(user->actor).str(user->nickname);
    self->broadcast(shared(changed));
  });
}

void Room::setProperties(const std::shared_ptr<RoomSession>& session, std::vector<PropertyChange> changes) {
  boost::asio::post(mStrand, [self = shared_from_this(), session, changes = std::move(changes)] {
    User* user = self->find(session.get());
    if (user == nullptr) return;
    // All or nothing: the count is checked on the result before anything changes.
    Properties next = user->properties;
    for (const auto& change : changes) {
      auto found = std::find_if(next.begin(), next.end(),
                                [&](const auto& entry) { return entry.first == change.key; });
      if (change.remove) {
        if (found != next.end()) next.erase(found);
      } else if (found != next.end()) {
        found->second = change.value;
      } else {
        next.emplace_back(change.key, change.value);
      }
    }
    if (next.size() > self->mLimits.maxProperties) {
      session->deliverError(
          ClientOp::SET_USER_PROPS, ErrorCode::TOO_MANY_PROPERTIES,
          "a user holds at most " + std::to_string(self->mLimits.maxProperties) + " properties");
      return;
    }
    user->properties = std::move(next);
    FrameWriter changed(static_cast<std::uint8_t>(ServerOp::USER_PROPS), 32);
    changed.u32(user->actor).propUpdate(changes);
    self->broadcast(shared(changed));
  });
}

void Room::setState(const std::shared_ptr<RoomSession>& session, std::uint8_t mask, std::uint8_t flags) {
  boost::asio::post(mStrand, [self = shared_from_this(), session, mask, flags] {
    User* user = self->find(session.get());
    if (user == nullptr) return;
    if (user->actor != self->mMaster) {
      session->deliverError(ClientOp::SET_ROOM_STATE, ErrorCode::NOT_MASTER,
                            "only the master opens or hides the room");
      return;
    }
    self->mFlags = static_cast<std::uint8_t>((self->mFlags & ~mask) | (flags & mask));
    self->mDirectory.updateState(*self, self->mFlags & room_flag::OPEN, self->mFlags & room_flag::VISIBLE);
    FrameWriter changed(static_cast<std::uint8_t>(ServerOp::ROOM_STATE));
    changed.u8(self->mFlags);
    self->broadcast(shared(changed));
  });
}

void Room::setMaster(const std::shared_ptr<RoomSession>& session, std::uint32_t actor) {
  boost::asio::post(mStrand, [self = shared_from_this(), session, actor] {
    User* user = self->find(session.get());
    if (user == nullptr) return;
    if (user->actor != self->mMaster) {
      session->deliverError(ClientOp::SET_MASTER, ErrorCode::NOT_MASTER, "only the master hands the role on");
      return;
    }
    if (self->findActor(actor) == nullptr) {
      session->deliverError(ClientOp::SET_MASTER, ErrorCode::NO_SUCH_USER, "no such user in the room");
      return;
    }
    if (actor != self->mMaster) self->changeMaster(actor);
  });
}

void Room::closeUser(const std::shared_ptr<RoomSession>& session, std::uint32_t actor) {
  boost::asio::post(mStrand, [self = shared_from_this(), session, actor] {
    User* user = self->find(session.get());
    if (user == nullptr) return;
    if (user->actor != self->mMaster) {
      session->deliverError(ClientOp::CLOSE_USER, ErrorCode::NOT_MASTER,
                            "only the master closes a connection");
      return;
    }
    auto target = std::find_if(self->mUsers.begin(), self->mUsers.end(),
                               [&](const User& other) { return other.actor == actor; });
    if (target == self->mUsers.end() || target->session == session) {
      session->deliverError(ClientOp::CLOSE_USER, ErrorCode::NO_SUCH_USER, "no other user with that number");
      return;
    }
    std::shared_ptr<RoomSession> victim = target->session;
    victim->closeWith(close_code::CLOSED_BY_MASTER, "closed by the room's master");
    self->removeUser(static_cast<std::size_t>(target - self->mUsers.begin()), LeaveCause::CLOSED_BY_MASTER);
  });
}

}  // namespace rummy::rooms

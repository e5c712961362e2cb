/*
 * Admits WebSocket sessions within a total and a per-address connection limit and takes them out
 * of the count as they end. accept() settles the verdict first, then creates, registers and starts
 * the session either way, so a refused one still carries its close code to the user.
 * sessionEnded() has to run once per session, and only sessions that report counted() give their
 * place back. The two counts change together under mAddressMutex.
 */
#include "RoomService.h"

#include "ConnectionQuota.h"
#include "LocalLobby.h"
#include "RoomConnection.h"
#include "TcpSocket.h"

namespace rummy::rooms {

// Members are initialised in declaration order, so the header must keep mLimits and mMetrics ahead
// of mDirectory, and mDirectory ahead of mLobby: each is built from the earlier ones.
RoomService::RoomService(const RoomLimits& limits)
    : mLimits(limits), mDirectory(mLimits, mMetrics), mLobby(std::make_unique<LocalLobby>(mDirectory)) {}

void RoomService::accept(server::TcpSocket socket, server::HttpRequest upgrade, std::string remoteAddress) {
  std::uint16_t reject = 0;
  if (mShuttingDown) {
    reject = close_code::GOING_AWAY;
  } else {
    const std::string key = server::perAddressKey(remoteAddress);
    std::lock_guard lock(mAddressMutex);
    unsigned& fromAddress = mPerAddress[key];
    if (mCounted >= mLimits.maxConnections) {
      reject = close_code::SERVER_FULL;
    } else if (fromAddress >= mLimits.maxConnectionsPerAddress) {
      reject = close_code::TOO_MANY_FROM_ADDRESS;
    } else {
      ++fromAddress;
      ++mCounted;
    }
    // The lookup by operator[] inserted a zero for a new address. If its session was refused the
    // entry goes again, so the map holds only addresses with counted sessions.
    if (fromAddress == 0) mPerAddress.erase(key);
  }
  if (reject == close_code::SERVER_FULL) ++mMetrics.rejectedServerFull;
  if (reject == close_code::TOO_MANY_FROM_ADDRESS) ++mMetrics.rejectedAddressLimit;
  if (reject == 0) {
    ++mMetrics.connections;
    ++mMetrics.connectionsTotal;
  }
  auto session = std::make_shared<RoomConnection>(std::move(socket), *this, std::move(remoteAddress), reject);
  mSessions.add(session);
  session->start(std::move(upgrade));
}

void RoomService::sessionEnded(const RoomConnection& session) {
  mSessions.remove(&session);
  if (!session.counted()) return;
  --mMetrics.connections;
  const std::string key = server::perAddressKey(session.remoteAddress());
  std::lock_guard lock(mAddressMutex);
  --mCounted;
  auto found = mPerAddress.find(key);
  if (found != mPerAddress.end() && --found->second == 0) mPerAddress.erase(found);
}

void RoomService::appendMetrics(std::string& out) const {
  mMetrics.appendTo(out);
  mLobby->appendMetrics(out);
}

void RoomService::shutdown() {
  mShuttingDown = true;
  mLobby->stop();
  for (const auto& session : mSessions.snapshot())
    session->closeWith(close_code::GOING_AWAY, "server shutting down");
}

void RoomService::forceClose() {
  for (const auto& session : mSessions.snapshot()) session->forceClose();
}

}  // namespace rummy::rooms

#pragma once
// Every bound of the room service, each a rummy-server flag (and RUMMY_* variable).

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace CLI {
class App;
}

namespace rummy::rooms {

struct RoomLimits {
  std::size_t maxFrameBytes = 16 * 1024;
  std::size_t maxNameBytes = 64;
  std::size_t maxAppVersionBytes = 64;
  std::size_t maxNicknameBytes = 64;
  std::size_t maxPropertyKeyBytes = 32;
  std::size_t maxPropertyValueBytes = 512;
  std::size_t maxProperties = 16;
  std::size_t maxRpcNameBytes = 64;
  std::size_t maxCachedRpcs = 64;
  std::size_t maxCachedRpcBytes = 256 * 1024;  // a quarter of maxQueuedBytes
  std::size_t maxRooms = 100000;
  unsigned maxUsersPerRoom = 16;
  unsigned rateLimit = 100;  // frames per second per user; 0: none
  // Bytes per second, bursts of twice that; 0: none. A sender's own frames, and what a room relays (each
  // event counted once: what every member receives at most). Over either, the sender's next frame waits.
  std::size_t senderBytesPerSecond = 64 * 1024;
  std::size_t roomBytesPerSecond = 128 * 1024;
  unsigned maxConnectionsPerAddress = 64;
  std::size_t maxConnections = 100000;
  unsigned handshakeTimeoutSeconds = 10;
  unsigned keepAliveDefaultSeconds = 30;
  unsigned keepAliveMaxSeconds = 60;
  std::size_t maxQueuedBytes = 1024 * 1024;
  // How long a table the server runs waits for players before it starts with computer seats in the empty
  // ones: a listed (random) table, and a private one (shorter once a second user has joined).
  double tableWaitSeconds = 20;
  double privateTableWaitSeconds = 120;
  double privateTableWaitAfterJoinSeconds = 90;

  // Seats that one address may hold on its way to other nodes (redirects not yet claimed), over every node:
  // a quarter of what its sessions may hold on one node, so that redirects add little to the seats its
  // sessions already bound, while the users behind one address that follow a redirect at the same moment
  // (each claim takes a reconnect) still pass.
  unsigned maxUnclaimedRedirectsPerAddress() const { return std::max(1u, maxConnectionsPerAddress / 4); }
};

void addRoomOptions(CLI::App& app, RoomLimits& limits);

}  // namespace rummy::rooms

/*
 * Binds the room service's bounds to command-line settings, whose parsed values land in the
 * caller's RoomLimits; that object therefore has to outlive the parse. A range, where there is
 * one, includes both its ends and is looked at when the arguments are parsed. The upper ends
 * matter to the rest of the service: several of these values are later cast to narrow wire fields
 * without another test.
 */
#include "RoomLimits.h"

#include "CommandLineSetting.h"

namespace rummy::rooms {

using server::addSetting;

// CLI::Range takes one type for both ends, hence the spelled-out std::size_t{...} and the u
// suffixes: a bare 1 beside a std::size_t would not compile.
void addRoomOptions(CLI::App& app, RoomLimits& limits) {
  constexpr std::size_t STRING_FIELD_MAX = 65535;  // a str field's u16 length
  // The upper end is 16 MiB, 16777216 bytes, which fits the 32-bit field that WELCOME announces it
  // in.
  addSetting(app, "max-frame-bytes", limits.maxFrameBytes, "Largest room protocol frame (WebSocket message)")
      ->check(CLI::Range(std::size_t{256}, std::size_t{16} << 20));
  addSetting(app, "max-name-bytes", limits.maxNameBytes, "Longest room name")
      ->check(CLI::Range(std::size_t{1}, STRING_FIELD_MAX));
  addSetting(app, "max-app-version-bytes", limits.maxAppVersionBytes, "Longest application version string")
      ->check(CLI::Range(std::size_t{1}, STRING_FIELD_MAX));
  // At 0 only the empty nickname passes, since the handler refuses just what is longer than the
  // limit.
  addSetting(app, "max-nickname-bytes", limits.maxNicknameBytes, "Longest nickname")
      ->check(CLI::Range(std::size_t{0}, STRING_FIELD_MAX));
  addSetting(app, "max-property-key-bytes", limits.maxPropertyKeyBytes, "Longest user or room property key")
      ->check(CLI::Range(std::size_t{1}, STRING_FIELD_MAX));
  addSetting(app, "max-property-value-bytes", limits.maxPropertyValueBytes, "Longest property value")
      ->check(CLI::Range(std::size_t{0}, STRING_FIELD_MAX));
  // The same number also caps a room's lobby keys, the pairs of a random-join filter and the
  // changes in one property update.
  addSetting(app, "max-properties", limits.maxProperties, "Properties per user and per room")
      ->check(CLI::Range(std::size_t{0}, std::size_t{1024}));
  addSetting(app, "max-rpc-name-bytes", limits.maxRpcNameBytes, "Longest remote call name")
      ->check(CLI::Range(std::size_t{1}, STRING_FIELD_MAX));
  // With the defaults of 64 calls and 16 users, a sender's share is 4 calls.
  addSetting(
      app, "max-cached-rpcs", limits.maxCachedRpcs,
      "Cached remote calls per room; each sender may hold its share, this divided by the room's maxUsers")
      ->check(CLI::Range(std::size_t{0}, std::size_t{100000}));
  addSetting(
      app, "max-cached-rpc-bytes", limits.maxCachedRpcBytes,
      "Bytes of cached remote calls per room; each sender may hold its share, this divided by the room's "
      "maxUsers")
      ->check(CLI::Range(std::size_t{0}, std::size_t{1} << 30));
  addSetting(app, "max-rooms", limits.maxRooms, "Rooms per server")
      ->check(CLI::Range(std::size_t{1}, std::size_t{100000000}));
  // 255 is the most that the std::uint8_t user counts in room options and room lists hold. 0 is
  // excluded because a room that asks for 0 users is given this limit.
  addSetting(app, "max-users-per-room", limits.maxUsersPerRoom, "Largest maximum user count of a room")
      ->check(CLI::Range(1u, 255u));
  // This setting and the two byte rates below have no range, so 0 is accepted and switches the
  // limit off.
  addSetting(app, "rate-limit", limits.rateLimit,
             "Frames per second per user, bursts of twice that (0: no limit)");
  addSetting(app, "sender-bytes-per-second", limits.senderBytesPerSecond,
             "Bytes per second of one user's frames, bursts of twice that; a sender over it is read more "
             "slowly (0: no limit)");
  addSetting(app, "room-bytes-per-second", limits.roomBytesPerSecond,
             "Bytes per second of events one room relays to each member, bursts of twice that; its senders "
             "are read more slowly while it is over (0: no limit)");
  // A quarter of this, but at least 1, bounds the unclaimed redirects of an address: 64 gives 16,
  // and 3 still gives 1.
  addSetting(app, "max-connections-per-address", limits.maxConnectionsPerAddress,
             "Room sessions per client IP address")
      ->check(CLI::Range(1u, 10000000u));
  addSetting(app, "max-connections", limits.maxConnections, "Room sessions per server")
      ->check(CLI::Range(std::size_t{1}, std::size_t{100000000}));
  // The lower end of 1 means that the deadline cannot be switched off.
  addSetting(app, "handshake-timeout", limits.handshakeTimeoutSeconds, "Seconds from connecting to HELLO")
      ->check(CLI::Range(1u, 600u));
  addSetting(app, "keepalive-default", limits.keepAliveDefaultSeconds,
             "Seconds of silence after which a user counts as gone, until it sets its own")
      ->check(CLI::Range(1u, 3600u));
  addSetting(app, "table-wait-seconds", limits.tableWaitSeconds,
             "Wait for players of a random table the server runs, from the room's creation")
      ->check(CLI::Range(0.1, 600.0));
  addSetting(app, "private-table-wait-seconds", limits.privateTableWaitSeconds,
             "Wait for players of a private table the server runs, from the room's creation")
      ->check(CLI::Range(0.1, 600.0));
  // Both private waits start at the room's creation: with the default of 90, a second user who
  // joins after 30 seconds leaves 60 to wait.
  addSetting(app, "private-table-wait-after-join-seconds", limits.privateTableWaitAfterJoinSeconds,
             "The private table's wait once a second user has joined, from the room's creation")
      ->check(CLI::Range(0.1, 600.0));
  addSetting(app, "keepalive-max", limits.keepAliveMaxSeconds, "Largest keep-alive time a client may set")
      ->check(CLI::Range(1u, 3600u));
  addSetting(app, "max-queued-bytes", limits.maxQueuedBytes,
             "Bytes waiting to be sent to one client before it is dropped as too slow")
      ->check(CLI::Range(std::size_t{4096}, std::size_t{1} << 30));
}

}  // namespace rummy::rooms

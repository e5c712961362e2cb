/*
 * Declares the command line settings of a node that shares its lobby through Redis, and builds
 * that lobby from them. The ranges are checked while the command line is parsed; the two addresses
 * are checked only in makeSharedLobby(), which throws before it has created any client. The Redis
 * client is made first, the shared lobby on top of it, and the returned object holds both.
 */
#include "SharedLobbyOptions.h"

#include "CommandLineSetting.h"
#include "RedisAddress.h"
#include "RedisClient.h"
#include "SharedLobby.h"
#include "SharedRoomLobby.h"

#include <cstdio>
#include <stdexcept>

namespace rummy::rooms {

using server::addSetting;

void addSharedLobbyOptions(CLI::App& app, SharedLobbyOptions& options) {
  addSetting(
      app, "redis", options.redisUrl,
      "Share the lobby and room directory with other nodes in this Redis (redis://[:password@]host[:port]"
      "[/db]; give a password through the environment); none: this node works alone");
  addSetting(app, "node-url", options.nodeUrl,
             "This node's own WebSocket address (ws://host:port/rooms), to which other nodes send the users "
             "of its rooms; default: from --public-url or the listen address");
  addSetting(app, "node-ttl", options.nodeTtlSeconds,
             "Seconds without a heartbeat after which a node counts as dead and its rooms leave the lobby")
      ->check(CLI::Range(1u, 3600u));
  addSetting(app, "ticket-seconds", options.ticketSeconds,
             "Seconds a redirected user has to claim its seat on the room's node (a reconnect's worth)")
      ->check(CLI::Range(1u, 60u));
  addSetting(app, "redis-timeout-ms", options.redisTimeoutMs,
             "Milliseconds to wait for a reply from Redis before the link counts as broken")
      ->check(CLI::Range(10u, 60000u));
}

std::unique_ptr<RoomLobby> makeSharedLobby(const SharedLobbyOptions& options,
                                           boost::asio::io_context& context, InMemoryRoomDirectory& directory,
                                           const RoomLimits& limits, const std::string& fallbackNodeUrl) {
  // Null means there is no shared lobby to install. It must not go to RoomService::setLobby(),
  // since lobby() dereferences whatever is stored there.
  if (options.redisUrl.empty()) return nullptr;
  std::string error;
  auto address = redis::RedisAddress::parse(options.redisUrl, error);
  if (!address) throw std::invalid_argument("--redis: " + error);
  const std::string nodeUrl = options.nodeUrl.empty() ? fallbackNodeUrl : options.nodeUrl;
  // rfind with position 0 matches only at the start, so this is a prefix test. It covers the
  // fallback too: a bad one is reported under --node-url even when that option was not given.
  if (nodeUrl.rfind("ws://", 0) != 0 && nodeUrl.rfind("wss://", 0) != 0)
    throw std::invalid_argument("--node-url must be a ws:// or wss:// address, got \"" + nodeUrl + "\"");

  auto client = redis::RedisClient::create(
      context, *address, {std::chrono::milliseconds(options.redisTimeoutMs), std::chrono::milliseconds(250)});
  // The node id comes from randomToken() on each call and not from a setting, so nothing may rely
  // on a node keeping its id across restarts.
  lobby::LobbySettings settings{lobby::randomToken(), nodeUrl, std::chrono::seconds(options.nodeTtlSeconds),
                                std::chrono::seconds(options.ticketSeconds),
                                limits.maxUnclaimedRedirectsPerAddress()};
  // Logged before settings is moved into the shared lobby, after which nodeId can no longer be
  // relied on.
  std::fprintf(stderr, "info: sharing the lobby in redis %s as node %s at %s\n", address->display().c_str(),
               settings.nodeId.c_str(), nodeUrl.c_str());
  auto shared = lobby::SharedLobby::create(context, client, std::move(settings));
  client->start();
  // The lobby registers itself as the directory's observer and clears that in its destructor, so
  // the directory must outlive it.
  return std::make_unique<SharedRoomLobby>(directory, limits, std::move(shared), std::move(client));
}

}  // namespace rummy::rooms

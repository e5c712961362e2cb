#pragma once
// The settings of a node among several (--redis and the rest), and the shared lobby they make.

#include "AsioForward.h"
#include "InMemoryRoomDirectory.h"
#include "RoomLobby.h"

#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace rummy::rooms {

struct SharedLobbyOptions {
  std::string redisUrl;  // empty: the node works alone
  std::string nodeUrl;   // the WebSocket address other nodes send this node's users to
  unsigned nodeTtlSeconds = 5;
  unsigned ticketSeconds = 12;
  unsigned redisTimeoutMs = 1000;
};

void addSharedLobbyOptions(CLI::App& app, SharedLobbyOptions& options);

// Nothing without --redis. `fallbackNodeUrl` is used when --node-url is not given. Throws
// std::invalid_argument for an address that does not parse.
std::unique_ptr<RoomLobby> makeSharedLobby(const SharedLobbyOptions& options,
                                           boost::asio::io_context& context, InMemoryRoomDirectory& directory,
                                           const RoomLimits& limits, const std::string& fallbackNodeUrl);

}  // namespace rummy::rooms

// rummy-server: the realtime room service and the HTTP services behind one port.

#include "CommandLineSetting.h"
#include "DescriptorLimit.h"
#include "HttpService.h"
#include "RoomLimits.h"
#include "RoomService.h"
#include "ServerOptions.h"
#include "ServerRuntime.h"
#include "SharedLobbyOptions.h"
#include "ads/AdsOptions.h"
#include "api/ProfileApi.h"
#include "play/PlayFiles.h"

#include <CLI/CLI.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

using rummy::server::HttpService;
using rummy::server::ServerOptions;

// Filled by the parser through `addServiceOptions` and read by `makeServices` after it, hence
// shared at file level.
rummy::api::ApiOptions apiOptions;
rummy::ads::AdsOptions adsOptions;
rummy::ads::AdsService* adsService = nullptr;  // told the bound address once the port is open
rummy::play::PlayOptions playOptions;

// Each HTTP service adds its own flags here, after the listener's and the rooms'.
void addServiceOptions(CLI::App& app) {
  apiOptions.addTo(app);
  adsOptions.addTo(app);
  playOptions.addTo(app);
}

// Each HTTP service is built here once the options are parsed; the first that handles a path answers it.
std::vector<std::unique_ptr<HttpService>> makeServices(const ServerOptions& options) {
  auto services = rummy::api::ProfileApi::makeServices(apiOptions, options.dataDir);
  auto ads = adsOptions.makeService({true, apiOptions.publicUrl, apiOptions.corsOrigin,
                                     apiOptions.perAddress.perSecond, apiOptions.perAddress.burst},
                                    options.dataDir);
  // The raw pointer stays valid after the move below, as only the ownership changes hands; the
  // list that `main` holds keeps the service alive.
  adsService = ads.get();
  services.push_back(std::move(ads));
  services.push_back(std::make_unique<rummy::play::PlayFiles>(playOptions.resolvedRoot()));
  return services;
}

// Where other nodes send this node's users: the public address, or else the listen address.
std::string nodeUrlOf(const std::string& publicUrl, const boost::asio::ip::tcp::endpoint& endpoint,
                      unsigned short port) {
  if (publicUrl.rfind("https://", 0) == 0) return "wss://" + publicUrl.substr(8) + "/rooms";
  if (publicUrl.rfind("http://", 0) == 0) return "ws://" + publicUrl.substr(7) + "/rooms";
  const auto address = endpoint.address();
  const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  if (address.is_unspecified())
    std::fprintf(stderr,
                 "warning: listening on every address: give --node-url so other nodes can reach this one\n");
  return "ws://" + host + ":" + std::to_string(port) + "/rooms";
}

}  // namespace

// Exit codes: 2 for a setting refused before the `try`, 1 for an exception while starting or
// serving, 0 after a finished shutdown; a parse that ends the program returns the parser's own
// code.
int main(int argc, char** argv) {
  CLI::App app{
      "rummy-server: the realtime room service (WebSocket /rooms), the game's HTTP API and the browser game "
      "(/play/) on one port"};
  ServerOptions options;
  rummy::rooms::RoomLimits roomLimits;
  rummy::server::addServerOptions(app, options);
  rummy::rooms::addRoomOptions(app, roomLimits);
  rummy::rooms::SharedLobbyOptions lobbyOptions;
  rummy::rooms::addSharedLobbyOptions(app, lobbyOptions);
  addServiceOptions(app);
  // The macro returns from `main` itself on a parse error or `--help`, so the code below sees
  // completed options.
  CLI11_PARSE(app, argc, argv);

  const auto endpoint = rummy::server::parseListenAddress(options.listen);
  if (!endpoint) {
    std::fprintf(stderr, "error: --listen wants HOST:PORT with an IP address, got \"%s\"\n",
                 options.listen.c_str());
    return 2;
  }
  // An empty folder setting is accepted here; one that was given has to resolve.
  if (!playOptions.webRoot.empty() && !playOptions.resolvedRoot()) {
    std::fprintf(stderr, "error: --web-root names no folder: \"%s\"\n", playOptions.webRoot.c_str());
    return 2;
  }
  // Compares two options with each other, which a range check on either alone could not do.
  if (roomLimits.keepAliveDefaultSeconds > roomLimits.keepAliveMaxSeconds) {
    std::fprintf(stderr, "error: --keepalive-default exceeds --keepalive-max\n");
    return 2;
  }

  try {
    // Done before the runtime and the services are built, since both are given the address while
    // being built; the services get it through `apiOptions`.
    options.publicUrl = rummy::server::normalisePublicUrl(options.publicUrl);
    apiOptions.publicUrl = options.publicUrl;
    const std::uint64_t descriptors = rummy::server::raiseDescriptorLimit();
    const auto caps =
        rummy::server::fitToDescriptors(descriptors, {options.maxHttpConnections, roomLimits.maxConnections},
                                        rummy::server::networkThreadsOf(options));
    // Lowered limits are written back before the runtime and the room service are built from them:
    // the runtime's constructor passes its limit straight to the quota.
    if (caps.httpConnections < options.maxHttpConnections || caps.roomSessions < roomLimits.maxConnections) {
      options.maxHttpConnections = caps.httpConnections;
      roomLimits.maxConnections = caps.roomSessions;
      std::fprintf(stderr,
                   "info: %llu descriptors allowed; HTTP connections capped at %zu, room sessions at %zu\n",
                   static_cast<unsigned long long>(descriptors), caps.httpConnections, caps.roomSessions);
    }
    rummy::server::ServerRuntime runtime(options);
    rummy::rooms::RoomService rooms(roomLimits);
    runtime.setRoomsEndpoint(rooms);
    std::vector<std::unique_ptr<HttpService>> services = makeServices(options);
    for (auto& service : services) runtime.addService(*service);

    // Opened before the lobby is made because the node URL needs the real port, which differs from
    // the setting when that is 0. No connection is served yet: accepting starts with `run`, so the
    // lobby and the ad service's address are set in time.
    const unsigned short port = runtime.open(*endpoint);
    if (auto shared =
            rummy::rooms::makeSharedLobby(lobbyOptions, runtime.context(), rooms.ownDirectory(), roomLimits,
                                          nodeUrlOf(options.publicUrl, *endpoint, port)))
      rooms.setLobby(std::move(shared));
    // `makeServices` has set the pointer by now, and its service lives in `services` until the end
    // of this block.
    adsService->setListenAddress(endpoint->address(), port);
    std::fprintf(stderr, "info: rummy-server listening on %s:%u with %u threads\n",
                 endpoint->address().to_string().c_str(), port, runtime.threadCount());
    runtime.run(true);
    std::fprintf(stderr, "info: rummy-server stopped\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error: %s\n", error.what());
    return 1;
  }
  return 0;
}

// A page for the browser test of the room client: two RoomClients on the page's WebSocket link meet in
// one room on the server the page came from, see each other's property and remote call, and leave. Each
// step is a console line "probe: ..."; the last is "probe: done" or "probe: failed: <why>".

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RpcArguments.h"
#include "platform/web/PageAddress.h"

namespace {

using namespace rummy::platform;

void say(const std::string& line) {
  std::printf("probe: %s\n", line.c_str());
}

struct Probe;

// Host and guest share this one class, so a callback whose work differs between them compares this
// with probe.host.
struct Peer : RoomClientListener {
  Peer(Probe& probe, Engine& engine, std::string name)
      : probe(probe), client(makeRoomLink(engine)), name(std::move(name)) {
    client.setListener(this);
  }
  // The body runs before the members are destroyed, so the listener is gone by the time client is
  // torn down. Otherwise a late callback could reach a Peer whose name no longer exists.
  ~Peer() override { client.setListener(nullptr); }

  void onJoinedLobby() override;
  void onConnectFailed(const RoomError& error) override;
  void onConnectionLost(const DisconnectInfo& info) override;
  void onJoinedRoom() override;
  void onJoinRoomFailed(const RoomError& error) override;
  void onUserPropertiesChanged(const RoomUser& user, const PropertyUpdate& changes) override;
  void onRpc(const RpcCall& call) override;
  void onDisconnected(const DisconnectInfo& info) override;

  Probe& probe;
  RoomClient client;
  std::string name;
};

// The engine stands before the peers, so destruction in reverse order would drop both clients
// before the engine their links were made with.
struct Probe {
  Engine engine;
  std::string url;
  std::string room;
  std::unique_ptr<Peer> host;
  std::unique_ptr<Peer> guest;
  int disconnected = 0;
  bool failed = false;

  // Only the first failure is printed; later ones, often its consequences, are dropped. The flag
  // also keeps onDisconnected from printing "done" after a failure.
  void fail(const std::string& why) {
    if (failed) return;
    failed = true;
    say("failed: " + why);
  }
  void connect(Peer& peer) {
    RoomConnectSettings settings;
    settings.url = url;
    settings.appVersion = "probe-1";
    settings.nickname = peer.name;
    // A false result means the attempt did not start. Failures after that point arrive through
    // onConnectFailed or onConnectionLost.
    if (!peer.client.connect(settings)) fail(peer.name + " could not start connecting");
  }
};

void Peer::onJoinedLobby() {
  say(name + " in the lobby");
  RoomOptions options;
  options.maxUsers = 2;
  // Both peers ask for the same room name. The host gets here first, because the guest connects
  // only after the host has joined.
  if (!client.joinOrCreateRoom(probe.room, options)) probe.fail(name + " could not ask for the room");
}
void Peer::onConnectFailed(const RoomError& error) {
  probe.fail(name + " could not connect: " + error.message);
}
void Peer::onConnectionLost(const DisconnectInfo& info) {
  probe.fail(name + " lost the connection: " + info.reason);
}
void Peer::onJoinedRoom() {
  say(name + " joined " + client.room()->name + " as actor " + std::to_string(client.localActor()));
  // Starting the guest from here ensures the host is already in the room to see the guest's
  // property change.
  if (this == probe.host.get()) {
    probe.connect(*probe.guest);
  } else {
    client.setLocalProperty("seat", "2");
  }
}
void Peer::onJoinRoomFailed(const RoomError& error) {
  probe.fail(name + " could not join: " + error.message);
}
void Peer::onUserPropertiesChanged(const RoomUser& user, const PropertyUpdate&) {
  // Only the host answers, and only to another user's change; without the actor check its own
  // properties could set off the call.
  if (this != probe.host.get() || user.actorNumber == client.localActor()) return;
  auto seat = user.property("seat");
  if (!seat) return;
  say(name + " sees " + user.nickname + " in seat " + *seat);
  RpcArgumentWriter arguments;
  arguments.writeInt(42);
  // The ü takes two bytes in UTF-8, so this text is five bytes for four characters and shows up a
  // length counted in the wrong unit.
  arguments.writeString("über");
  client.sendRpc(RpcTarget::Others, "Hello", arguments.take());
}
void Peer::onRpc(const RpcCall& call) {
  // The arguments must be read in the order they were written: the integer first, then the string.
  RpcArgumentReader arguments(call.arguments);
  auto number = arguments.readInt();
  auto text = arguments.readString();
  if (!number || !text) return probe.fail(name + " could not read the call's arguments");
  say(name + " got " + call.name + "(" + std::to_string(*number) + ", " + *text + ") from actor " +
      std::to_string(call.senderActor));
  // The host sends to Others, so this runs on the guest, which ends the session for both peers.
  probe.guest->client.disconnect();
  probe.host->client.disconnect();
}
void Peer::onDisconnected(const DisconnectInfo&) {
  say(name + " disconnected");
  if (++probe.disconnected == 2 && !probe.failed) say("done");
}

Probe* theProbe = nullptr;

void step(void*) {
  theProbe->engine.step(1.0 / 60);
}

}  // namespace

int main() {
  theProbe = new Probe;
  std::string origin = pageOrigin();
  theProbe->url =
      (origin.starts_with("https:") ? "wss:" : "ws:") + origin.substr(origin.find(':') + 1) + "/rooms";
  // The clock gives milliseconds with a fraction, so 1234.5 becomes "probe-1234500".
  theProbe->room = "probe-" + std::to_string(static_cast<long long>(emscripten_get_now() * 1000));
  // Both peers must exist before the first connect, since onJoinedRoom dereferences probe.guest.
  theProbe->host = std::make_unique<Peer>(*theProbe, theProbe->engine, "host");
  theProbe->guest = std::make_unique<Peer>(*theProbe, theProbe->engine, "guest");
  say("connecting to " + theProbe->url);
  theProbe->connect(*theProbe->host);
  // main returns at once and the timer drives everything from here on, which is why the probe
  // lives on the heap and not on main's stack.
  emscripten_set_interval(step, 16, nullptr);
  return 0;
}

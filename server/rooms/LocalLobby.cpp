#include "LocalLobby.h"

namespace rummy::rooms {

void LocalLobby::create(const LobbyCaller& caller, RoomSettings settings, Done done) {
  done({mDirectory.create(caller.appVersion, std::move(settings)), {}, {}, {}});
}

void LocalLobby::join(const LobbyCaller& caller, const std::string& name, Done done) {
  done({mDirectory.join(caller.appVersion, name), {}, {}, {}});
}

void LocalLobby::joinOrCreate(const LobbyCaller& caller, RoomSettings settings, Done done) {
  done({mDirectory.joinOrCreate(caller.appVersion, std::move(settings)), {}, {}, {}});
}

void LocalLobby::joinRandom(const LobbyCaller& caller, unsigned maxUsers, const Properties& filter,
                            Done done) {
  done({mDirectory.joinRandom(caller.appVersion, maxUsers, filter), {}, {}, {}});
}

// Tickets are handed out only by nodes that share a lobby; a node on its own holds no seat for one.
void LocalLobby::claim(const std::string&, Done done) {
  done({{nullptr, false, ErrorCode::ROOM_NOT_FOUND}, {}, {}, {}});
}

void LocalLobby::list(const std::string& appVersion, std::uint32_t cursor, ListDone done) {
  done(mDirectory.list(appVersion, cursor));
}

}  // namespace rummy::rooms

#pragma once
// A node on its own: every lobby request is answered at once by its RoomDirectory.

#include "RoomLobby.h"

namespace rummy::rooms {

class LocalLobby : public RoomLobby {
 public:
  explicit LocalLobby(RoomDirectory& directory) : mDirectory(directory) {}

  void create(const LobbyCaller& caller, RoomSettings settings, Done done) override;
  void join(const LobbyCaller& caller, const std::string& name, Done done) override;
  void joinOrCreate(const LobbyCaller& caller, RoomSettings settings, Done done) override;
  void joinRandom(const LobbyCaller& caller, unsigned maxUsers, const Properties& filter, Done done) override;
  void claim(const std::string& ticket, Done done) override;
  void list(const std::string& appVersion, std::uint32_t cursor, ListDone done) override;
  void appendMetrics(std::string&) const override {}

 private:
  RoomDirectory& mDirectory;
};

}  // namespace rummy::rooms

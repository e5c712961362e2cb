#pragma once
// The advert service's settings as rummy-server's flags (each also a RUMMY_* environment variable), and the
// service built from them. Its limits, CORS origin and public address are the game API's own settings.

#include <memory>
#include <string>

#include "ads/AdsService.h"

namespace CLI {
class App;
}

namespace rummy::ads {

struct AdsOptions {
  static constexpr const char* DATABASE_FILE = "ads.sqlite";

  std::string mode = "on";

  void addTo(CLI::App& app);
  // Opens the advert database in `dataFolder`. Throws std::exception with a message for the operator.
  std::unique_ptr<AdsService> makeService(AdsSettings settings, const std::string& dataFolder) const;
};

}  // namespace rummy::ads

#pragma once
// Tells the player, over whatever scene shows, that progress cannot be saved: when the run's settings
// store cannot be read at start (it is kept as it is and not saved over) and each time saving starts to
// fail (a folder that cannot be written, a full disk). The notice lives on the persistent root and takes
// no input.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Sequence.h"

namespace rummy::platform {
class Engine;
}

namespace rummy {

class SaveFailureNotice : public platform::Component {
 public:
  static constexpr double SHOW_SECONDS = 6;
  static constexpr const char* OBJECT_NAME = "SaveFailureNotice";

  // Adds the notice to the engine's persistent root (once).
  static SaveFailureNotice& install(platform::Engine& engine);
  // The player's text for the run's store as it is now.
  static std::string message();

  void show();

 protected:
  void onEnable() override;
  void onDisable() override;
  void start() override;

 private:
  platform::Sequence hideLater(std::uint64_t shown);

  platform::Subscription mSubscription;
  std::uint64_t mShown = 0;
};

}  // namespace rummy

#pragma once
// The scene data of "GameScene4P": the felt table, the four seat panels (round picture, name, chips,
// timer ring "timer", glow "turnglow", "left" marker "selected"), the closed deck, the discard area, the
// joker area, the local hand with its drop zone, the buttons, the hint toasts, the progress dialog, the
// result screen, the dialogs and the templates of the group markers and flying coins, all bound to one
// `GameManager` on the object named CONTROLLER.

#include <string_view>

#include "platform/core/Engine.h"

namespace rummy::table {

class GameScene {
 public:
  static constexpr std::string_view NAME = "GameScene4P";
  static constexpr std::string_view CONTROLLER = "GameController";

  static void build(platform::Engine& engine);
  // Registers the builder under NAME.
  static void registerWith(platform::Engine& engine);
};

}  // namespace rummy::table

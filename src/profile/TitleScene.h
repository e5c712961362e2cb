#pragma once
// The scene data of "TitleScene": the backdrop, the logo with a fan of cards, the local profile panel,
// the chips balance, the Play button, the hint toast, the information dialog and the picture picker, all
// driven by one `TitleSceneScript`.

#include <string_view>

#include "platform/core/Engine.h"

namespace rummy {

class TitleScene {
 public:
  static constexpr std::string_view NAME = "TitleScene";
  // Name of the object that carries the controller and its dialogs.
  static constexpr std::string_view CONTROLLER = "TitleController";

  static void build(platform::Engine& engine);
};

}  // namespace rummy

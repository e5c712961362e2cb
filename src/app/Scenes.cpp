#include "app/Scenes.h"

#include <string>

#include "platform/core/Engine.h"
#include "profile/TitleScene.h"
#include "table/GameScene.h"

namespace rummy::app {

void registerScenes(platform::Engine& engine) {
  // The title scene first: it is scene index 0, which the table loads when the user leaves.
  engine.scenes().registerScene(std::string(TitleScene::NAME), TitleScene::build);
  table::GameScene::registerWith(engine);
}

}  // namespace rummy::app

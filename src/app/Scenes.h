#pragma once
// The game's scenes, registered with an engine in the order the game expects.

namespace rummy::platform {
class Engine;
}

namespace rummy::app {

void registerScenes(platform::Engine& engine);

}  // namespace rummy::app

#pragma once
// The engine's demonstration scene: card-sized rounded rectangles with labels, a half-filled ring, a
// spinner, a toast and a button. Used by engine-demo and by the engine's picture tests.

#include "platform/core/Engine.h"

namespace rummy::platform {

// Registers "DemoScene" on the engine.
void registerDemoScene(Engine& engine);

}  // namespace rummy::platform

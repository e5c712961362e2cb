/*
 * Keeps scene builders in registration order and swaps the current scene for another. Both
 * loadScene overloads come down to an index check, after which the request is either parked for
 * applyPendingLoad, while a frame is running, or passed straight to loadNow. That step empties the
 * scene root and runs the builder.
 */
#include "platform/core/SceneManager.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace rummy::platform {

void SceneManager::registerScene(std::string name, Builder builder) {
  for (auto& [n, b] : mScenes)
    if (n == name) {
      // Replacing the builder in place keeps the scene's index.
      b = std::move(builder);
      return;
    }
  mScenes.emplace_back(std::move(name), std::move(builder));
}

bool SceneManager::hasScene(std::string_view name) const {
  for (const auto& s : mScenes)
    if (s.first == name) return true;
  return false;
}

bool SceneManager::loadScene(std::string_view name, std::any handed) {
  for (std::size_t i = 0; i < mScenes.size(); ++i)
    if (mScenes[i].first == name) return loadScene(static_cast<int>(i), std::move(handed));
  logError("no scene is called \"" + std::string(name) + "\"");
  return false;
}

bool SceneManager::loadScene(int index, std::any handed) {
  if (index < 0 || index >= static_cast<int>(mScenes.size())) {
    logError("no scene has index " + std::to_string(index));
    return false;
  }
  if (mEngine.inFrame()) {
    // A later request in the same frame overwrites this one, so the last load wins.
    mPending = index;
    mPendingHanded = std::move(handed);
  } else {
    loadNow(index, std::move(handed));
  }
  return true;
}

int SceneManager::activeSceneIndex() const {
  for (std::size_t i = 0; i < mScenes.size(); ++i)
    if (mScenes[i].first == mActive) return static_cast<int>(i);
  return -1;
}

void SceneManager::applyPendingLoad() {
  if (mPending < 0) return;
  int index = mPending;
  mPending = -1;
  loadNow(index, std::move(mPendingHanded));
  mPendingHanded.reset();
}

// Input is cancelled before the old objects go. The loop ends because destroyImmediate unlinks
// each child from the root. The name and handed values are stored before the builder runs, so it
// can read them.
void SceneManager::loadNow(int index, std::any handed) {
  mEngine.input().cancel();
  Object& root = mEngine.sceneRoot();
  while (!root.children().empty()) root.children().back()->destroyImmediate();
  mActive = mScenes[static_cast<std::size_t>(index)].first;
  mHanded = std::move(handed);
  Builder builder = mScenes[static_cast<std::size_t>(index)].second;  // a builder may register scenes
  builder(mEngine);
  mEngine.requestRedraw();
}

}  // namespace rummy::platform

#pragma once
// Scenes are built in code by builders registered under a name ("TitleScene", "GameScene4P"); the
// registration order gives each scene its index. Loading a scene destroys every object of the current
// scene (persistent objects excepted, see Object::dontDestroyOnLoad), then runs the new builder. What one
// scene hands to the next travels with the load: the builder and the new scene's components read it with
// `handed()` (empty when the load gave nothing).
//
// A load asked for during a frame happens at the end of that frame, after the frame's destructions, so
// the handler that asked finishes first.

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rummy::platform {

class Engine;

class SceneManager {
 public:
  using Builder = std::function<void(Engine&)>;

  explicit SceneManager(Engine& engine) : mEngine(engine) {}

  void registerScene(std::string name, Builder builder);
  bool hasScene(std::string_view name) const;
  // False (with a log line, nothing changes) for an unknown name or index.
  bool loadScene(std::string_view name, std::any handed = {});
  bool loadScene(int index, std::any handed = {});
  // The values handed to the scene loaded last.
  const std::any& handed() const { return mHanded; }
  const std::string& activeSceneName() const { return mActive; }
  int activeSceneIndex() const;
  bool loadPending() const { return mPending >= 0; }

  // The engine's end-of-frame step (and immediate loads outside a frame).
  void applyPendingLoad();

 private:
  void loadNow(int index, std::any handed);

  Engine& mEngine;
  std::vector<std::pair<std::string, Builder>> mScenes;
  std::string mActive;
  int mPending = -1;
  std::any mPendingHanded;
  std::any mHanded;
};

}  // namespace rummy::platform

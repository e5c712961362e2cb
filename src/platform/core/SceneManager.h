#pragma once
// Scenes are built in code by builders registered under a name ("TitleScene", "GameScene4P"); the
// registration order gives each scene its index. Loading a scene destroys every object of the current
// scene (persistent objects excepted, see Object::dontDestroyOnLoad), then runs the new builder. Static
// (class-wide) fields are untouched, so they carry values from one scene to the next.
//
// A load asked for during a frame happens at the end of that frame, after the frame's destructions, so
// the handler that asked finishes first.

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
  bool loadScene(std::string_view name);
  bool loadScene(int index);
  const std::string& activeSceneName() const { return mActive; }
  int activeSceneIndex() const;
  bool loadPending() const { return mPending >= 0; }

  // The engine's end-of-frame step (and immediate loads outside a frame).
  void applyPendingLoad();

 private:
  void loadNow(int index);

  Engine& mEngine;
  std::vector<std::pair<std::string, Builder>> mScenes;
  std::string mActive;
  int mPending = -1;
};

}  // namespace rummy::platform

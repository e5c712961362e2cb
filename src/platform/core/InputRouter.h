#pragma once
// Collects pointer and key input from a backend (in canvas units) and routes it during the frame's input
// step (Pointer.h describes the routing).

#include <vector>

#include "platform/core/Pointer.h"
#include "platform/core/Ref.h"

namespace rummy::platform {

class Component;
class Engine;
class Object;

class InputRouter {
 public:
  // Canvas units the pointer travels before a press becomes a drag.
  static constexpr float DRAG_THRESHOLD = 10.0f;

  explicit InputRouter(Engine& engine) : mEngine(engine) {}

  // Queued by the backend; routed in the next frame's input step in arrival order.
  void pointerDown(Vec2 canvasPosition);
  void pointerMove(Vec2 canvasPosition);
  void pointerUp(Vec2 canvasPosition);
  void backKey();
  bool hasQueuedInput() const { return !mQueue.empty(); }

  // True during the frame in which the back key (Escape) went down.
  bool backKeyDown() const { return mBackKeyDown; }
  Vec2 pointerPosition() const { return mPosition; }
  bool pointerIsDown() const { return mDown; }
  bool dragging() const { return mDragging; }

  // The topmost raycast target at a canvas point, or null.
  Object* raycast(Vec2 canvasPosition) const;

  // The engine's input step.
  void dispatch();
  // Ends a drag or press whose objects are gone (called when a scene is unloaded).
  void cancel();

 private:
  struct Queued {
    enum class Kind { Down, Move, Up, Back } kind;
    Vec2 position;
  };
  void handleDown(Vec2 p);
  void handleMove(Vec2 p);
  void handleUp(Vec2 p);
  PointerEvent makeEvent(Vec2 p, Object* hovered);

  Engine& mEngine;
  std::vector<Queued> mQueue;
  std::vector<Queued> mWorking;
  bool mBackKeyDown = false;
  bool mDown = false;
  bool mDragging = false;
  Vec2 mPosition{};
  Vec2 mLastPosition{};
  Vec2 mPressPosition{};
  Ref<Object> mPressed;          // raycast hit at the press
  Ref<Component> mPressHandler;  // components found from the press, held weakly
  Ref<Component> mDragHandler;
  Ref<Component> mTapHandler;
};

}  // namespace rummy::platform

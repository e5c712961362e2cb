#pragma once
// Collects pointer and key input from a backend (in canvas units) and routes it during the frame's input
// step (Pointer.h describes the routing).

#include <string>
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
  // Typed text (UTF-8), the erase key (Backspace) and the enter key, for the focused `TextField`.
  void typeText(std::string utf8);
  void eraseKey();
  void enterKey();
  bool hasQueuedInput() const { return !mQueue.empty(); }

  // True during the frame in which the back key (Escape) went down.
  bool backKeyDown() const { return mBackKeyDown; }
  // What was typed during this frame, in order: text, and a count of erase and enter presses.
  const std::string& typedText() const { return mTyped; }
  int erasePresses() const { return mErasePresses; }
  bool enterKeyDown() const { return mEnterKeyDown; }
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
    enum class Kind { Down, Move, Up, Back, Text, Erase, Enter } kind;
    Vec2 position{};
    std::string text{};
  };
  void handleDown(Vec2 p);
  void handleMove(Vec2 p);
  void handleUp(Vec2 p);
  PointerEvent makeEvent(Vec2 p, Object* hovered);

  Engine& mEngine;
  std::vector<Queued> mQueue;
  std::vector<Queued> mWorking;
  bool mBackKeyDown = false;
  std::string mTyped;
  int mErasePresses = 0;
  bool mEnterKeyDown = false;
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

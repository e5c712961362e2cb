#pragma once
// Pointer events and the interfaces a component implements to receive them. Mouse and touch are one
// pointer (multi-touch off). Positions are canvas units (Object.h).
//
// Routing: a press hits the topmost raycast target under the pointer (Image and Text are targets unless
// their `raycastTarget` is off; objects with `blocksRaycasts` off are skipped with their subtree). The
// press goes to the nearest `PressHandler` at or above the hit object. When the pointer then travels more
// than the drag threshold and a `DragHandler` sits at or above the pressed object, that handler gets
// onBeginDrag, onDrag for every move and onEndDrag at the release; no tap follows. Otherwise the release
// sends onTap to the nearest `TapHandler` above the pressed object, provided the release hits the same
// handler's object or its subtree.

#include "platform/core/Math.h"

namespace rummy::platform {

class Object;

struct PointerEvent {
  Vec2 position;              // now
  Vec2 delta;                 // since the previous pointer event
  Vec2 pressPosition;         // where the press began
  Object* pressed = nullptr;  // the raycast hit at the press
  Object* hovered = nullptr;  // the raycast hit now (null over empty canvas)
};

class PressHandler {
 public:
  virtual ~PressHandler() = default;
  virtual void onPointerDown(const PointerEvent& event) = 0;
  virtual void onPointerUp(const PointerEvent& event) = 0;
};

class TapHandler {
 public:
  virtual ~TapHandler() = default;
  virtual void onTap(const PointerEvent& event) = 0;
};

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void onBeginDrag(const PointerEvent& event) = 0;
  virtual void onDrag(const PointerEvent& event) = 0;
  virtual void onEndDrag(const PointerEvent& event) = 0;
};

}  // namespace rummy::platform

#pragma once
// Scene objects: a name, an active flag, a parent, ordered children and a transform, plus components.
//
// Space. Positions are in canvas units (see Canvas.h): the canvas origin is its centre, x grows to the
// right and y grows upwards. An object's local position is relative to its parent's origin; its world
// position is the point on the canvas, so pointer positions and world positions coincide.
//
// Sibling order is draw order: later siblings are drawn above earlier ones (and hit first by the
// pointer). It is also the slot order of a hand container.
//
// Rotation is Euler degrees. The z angle turns the object in the canvas plane; x and y angles tilt it
// towards the viewer, which an orthographic view shows as a squash (a card turned to 90 degrees about y
// is seen edge-on), so a flip is two tweens of the y angle.
//
// Size is the object's rectangle (width, height) in local units, centred on its origin. Images, texts,
// colliders and layouts use it.
//
// Destruction. `destroy()` removes the object (and its subtree) at the end of the frame;
// `destroyImmediate()` removes it at once: it leaves the hierarchy, its components get onDisable and
// onDestroy, its sequences and tweens end, and every `Ref` to it reads null. The memory itself is released
// at the end of the frame, so a sequence or handler that destroyed its own object may still return safely.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace rummy::platform {

class Engine;

class Object : public Trackable {
 public:
  ~Object();

  Engine& engine() const { return *mEngine; }
  const std::string& name() const { return mName; }
  void setName(std::string name) { mName = std::move(name); }

  // ---- hierarchy ---------------------------------------------------------------------------------------
  Object* parent() const { return mParent; }
  const std::vector<Object*>& children() const { return mChildren; }
  std::size_t childCount() const { return mChildren.size(); }
  Object* child(std::size_t index) const { return index < mChildren.size() ? mChildren[index] : nullptr; }

  // A new active child, last in sibling order, at local position zero.
  Object& addChild(std::string name);
  // Direct child by name (the first in sibling order), or null.
  Object* findChild(std::string_view name) const;
  // Descendant by a path of child names separated by '/', e.g. "panel/timer"; or null.
  Object* find(std::string_view path) const;
  // The first descendant with that name, breadth first; or null.
  Object* findInDescendants(std::string_view name) const;

  // Moves this object under `parent` as its last child. With `keepWorldPosition` the world position,
  // rotation and scale stay as they look; otherwise the local values are kept. A null parent puts the
  // object at the root of the current scene. Refused (false) for a parent inside this object's subtree.
  bool setParent(Object* parent, bool keepWorldPosition = true);
  int siblingIndex() const;
  // Clamped to the valid range: an index past the end makes the object the last child.
  void setSiblingIndex(int index);
  void setAsLastSibling();
  void setAsFirstSibling();
  bool isDescendantOf(const Object& ancestor) const;

  // ---- activity ----------------------------------------------------------------------------------------
  bool activeSelf() const { return mActiveSelf; }
  bool activeInHierarchy() const { return mActiveInHierarchy; }
  void setActive(bool active);

  // ---- transform ---------------------------------------------------------------------------------------
  Vec3 localPosition() const { return mLocalPosition; }
  void setLocalPosition(Vec3 p);
  Vec3 localRotation() const { return mLocalRotation; }
  void setLocalRotation(Vec3 eulerDegrees);
  Vec3 localScale() const { return mLocalScale; }
  void setLocalScale(Vec3 s);
  void setLocalScale(float s) { setLocalScale(Vec3{s, s, s}); }
  Vec2 size() const { return mSize; }
  void setSize(Vec2 size);

  // World (canvas) position; z is the sum of the local z values up the chain.
  Vec3 position() const;
  void setPosition(Vec3 world);
  // Local-to-canvas transform in the canvas plane (tilts about x and y show as squashes).
  Affine2 worldMatrix() const;
  // Rectangle of `size()` in world space, axis aligned (the bounding box when rotated).
  Rect worldRect() const;
  Vec2 worldToLocal(Vec2 world) const;

  // ---- pointer -----------------------------------------------------------------------------------------
  // When off, neither this object nor its subtree is hit by the pointer (things beneath are hit instead).
  bool blocksRaycasts() const { return mBlocksRaycasts; }
  void setBlocksRaycasts(bool blocks) { mBlocksRaycasts = blocks; }

  // ---- components --------------------------------------------------------------------------------------
  template <class T, class... A>
  T& addComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *component;
    attach(std::move(component));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (const auto& c : mComponents)
      if (!c->mDestroyed)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Searches this object, then its ancestors.
  template <class T>
  T* getComponentInParent() const {
    for (const Object* o = this; o; o = o->mParent)
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  // Searches this object and its descendants, depth first in sibling order.
  template <class T>
  T* getComponentInChildren() const {
    if (T* t = getComponent<T>()) return t;
    for (Object* c : mChildren)
      if (T* t = c->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out) const {
    for (const auto& c : mComponents)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->mDestroyed) out.push_back(t);
    for (Object* c : mChildren) c->getComponentsInChildren(out);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return mComponents; }

  // ---- timed work --------------------------------------------------------------------------------------
  // Starts a sequence owned by this object: it ends when its body returns or this object is destroyed.
  void startSequence(Sequence sequence);
  // Calls `action` after `seconds`, unless this object is destroyed first.
  void invoke(double seconds, std::function<void()> action);

  // ---- lifetime ----------------------------------------------------------------------------------------
  void destroy();
  void destroyImmediate();
  bool isDestroyed() const { return mDestroyed; }
  bool isDestroyPending() const { return mDestroyPending; }
  // A root object that survives scene loads (it moves to the persistent root).
  void dontDestroyOnLoad();

 private:
  friend class Engine;
  friend class Component;
  friend class Scheduler;
  friend class TweenRunner;
  friend class InputRouter;
  friend class DrawListBuilder;

  Object(Engine& engine, std::string name);
  void attach(std::unique_ptr<Component> component);
  void insertChild(Object* child, std::size_t index);
  void removeChild(Object* child);
  void updateActiveInHierarchy(bool parentActive);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void destroySubtree();

  Engine* mEngine;
  std::string mName;
  Object* mParent = nullptr;
  std::vector<Object*> mChildren;
  std::vector<std::unique_ptr<Component>> mComponents;
  Vec3 mLocalPosition{};
  Vec3 mLocalRotation{};
  Vec3 mLocalScale{1, 1, 1};
  Vec2 mSize{};
  bool mActiveSelf = true;
  bool mActiveInHierarchy = true;
  bool mBlocksRaycasts = true;
  bool mDestroyed = false;
  bool mDestroyPending = false;
  int mOwnedSequences = 0;  // lets destruction skip the scheduler scan for objects that own none
  int mOwnedTweens = 0;
};

}  // namespace rummy::platform

#pragma once
// Behaviour attached to an object. The engine calls, in this order over a component's life:
//   awake()      once, when the component exists on an active object (at once, or when the object is
//                first activated)
//   onEnable()   each time it becomes enabled on an object active in the hierarchy
//   start()      once, in the first frame update after it was enabled, before its first update()
//   update()     every frame while enabled and active
//   onDisable()  each time it stops being enabled or active (also before destruction)
//   onDestroy()  once, when its object is destroyed
// A component is owned by its object and dies with it.

#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace rummy::platform {

class Object;
class Engine;

// Lets the frame loop find drawing and layout components without a cast per object per frame.
enum class ComponentRole : unsigned char { Behaviour, Image, Text, FadeGroup, LayoutGroup };

class Component : public Trackable {
 public:
  virtual ~Component() = default;

  Object& object() const { return *mObject; }
  Engine& engine() const;

  bool enabled() const { return mEnabled; }
  void setEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Starts a sequence owned by this component's object (see Sequence.h).
  void startSequence(Sequence sequence);
  // Calls `action` after `seconds` of frame time, unless the object is destroyed first.
  void invoke(double seconds, std::function<void()> action);

 protected:
  Component() = default;
  explicit Component(ComponentRole role) : mRole(role) {}

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class Object;
  friend class Engine;
  friend class InputRouter;
  friend class DrawListBuilder;

  Object* mObject = nullptr;
  ComponentRole mRole = ComponentRole::Behaviour;
  bool mEnabled = true;
  bool mAwoken = false;
  bool mStarted = false;
  bool mEnabledCalled = false;  // onEnable ran and onDisable has not yet
  bool mDestroyed = false;
};

}  // namespace rummy::platform

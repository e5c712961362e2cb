/*
 * Implements a node of the scene tree that owns its children and components and computes world
 * transforms through its parent chain on demand. Activity flows downwards: a changed own flag or
 * parent recomputes the cached mActiveInHierarchy of the subtree, which triggers awake, onEnable
 * or onDisable. Destruction runs its callbacks first and releases memory later, and mDestroyed is
 * the gate that setParent, setActive and startSequence check to refuse work on a dying object.
 * Sequences and tweens live in the engine; only their counts are kept here.
 */
#include "platform/core/Object.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace rummy::platform {

namespace {

// The action is taken by value because a coroutine keeps its parameters in its frame; a reference
// could dangle during the wait.
Sequence delayedCall(double seconds, std::function<void()> action) {
  co_await wait(seconds);
  action();
}

// The object's own transform in its parent's space; tilts about x and y show as squashes.
Affine2 localMatrix(Vec3 position, Vec3 rotation, Vec3 scale) {
  constexpr float DEG = 3.14159265358979f / 180.0f;
  // The x and y angles become radians for std::cos, while z goes to compose unconverted. A y angle
  // of 60 gives cos 0.5, so the object shows at half its width.
  return Affine2::compose(position.xy(), rotation.z,
                          {scale.x * std::cos(rotation.y * DEG), scale.y * std::cos(rotation.x * DEG)});
}

}  // namespace

Object::Object(Engine& engine, std::string name) : mEngine(&engine), mName(std::move(name)) {}

Object::~Object() {
  for (Object* c : mChildren) delete c;
}

// ---- hierarchy -------------------------------------------------------------------------------------------

Object& Object::addChild(std::string name) {
  auto* o = new Object(*mEngine, std::move(name));
  o->mActiveInHierarchy = mActiveInHierarchy;
  insertChild(o, mChildren.size());
  if (mDestroyed) {  // born dead: it goes with its parent's memory at the end of the frame
    o->mDestroyed = true;
    o->markDestroyed();
  }
  return *o;
}

Object* Object::findChild(std::string_view name) const {
  for (Object* c : mChildren)
    if (c->mName == name) return c;
  return nullptr;
}

// Consumes one segment per pass: "panel/timer" looks up "panel", then "timer" below it, and a
// missing segment ends the walk with null. Empty segments are skipped, and an empty path returns
// this object.
Object* Object::find(std::string_view path) const {
  const Object* at = this;
  while (!path.empty() && at) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) at = at->findChild(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Object*>(at);
}

Object* Object::findInDescendants(std::string_view name) const {
  std::vector<const Object*> level{this};
  while (!level.empty()) {
    std::vector<const Object*> next;
    for (const Object* o : level)
      for (Object* c : o->mChildren) {
        if (c->mName == name) return c;
        next.push_back(c);
      }
    level = std::move(next);
  }
  return nullptr;
}

bool Object::isDescendantOf(const Object& ancestor) const {
  for (const Object* o = mParent; o; o = o->mParent)
    if (o == &ancestor) return true;
  return false;
}

void Object::insertChild(Object* child, std::size_t index) {
  child->mParent = this;
  mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(std::min(index, mChildren.size())), child);
}

void Object::removeChild(Object* child) {
  auto it = std::find(mChildren.begin(), mChildren.end(), child);
  if (it != mChildren.end()) mChildren.erase(it);
  child->mParent = nullptr;
}

bool Object::setParent(Object* parent, bool keepWorldPosition) {
  if (mDestroyed || !mParent) return false;  // the two roots have no parent and keep none
  if (!parent) parent = &mEngine->sceneRoot();
  // Moving under itself or a descendant would close a loop in the parent chain, and the upward
  // walks would never end.
  if (parent == this || parent->isDescendantOf(*this) || parent->mDestroyed) return false;
  if (keepWorldPosition) {
    Vec3 world = position();
    float worldAngle = 0;
    Vec3 worldScale{1, 1, 1};
    for (const Object* o = this; o; o = o->mParent) {
      worldAngle += o->mLocalRotation.z;
      worldScale = {worldScale.x * o->mLocalScale.x, worldScale.y * o->mLocalScale.y,
                    worldScale.z * o->mLocalScale.z};
    }
    float parentAngle = 0;
    Vec3 parentScale{1, 1, 1};
    for (const Object* o = parent; o; o = o->mParent) {
      parentAngle += o->mLocalRotation.z;
      parentScale = {parentScale.x * o->mLocalScale.x, parentScale.y * o->mLocalScale.y,
                     parentScale.z * o->mLocalScale.z};
    }
    auto divide = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    // Angles add and scales multiply along a chain, so a world angle of 75 under parents totalling
    // 60 leaves 15. A parent scale near zero can't be divided out; the world scale is then stored.
    mLocalRotation.z = worldAngle - parentAngle;
    mLocalScale = {divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                   divide(worldScale.z, parentScale.z)};
    mParent->removeChild(this);
    parent->insertChild(this, parent->mChildren.size());
    // Must follow insertChild, because setPosition converts through the new parent's matrix.
    setPosition(world);
  } else {
    mParent->removeChild(this);
    parent->insertChild(this, parent->mChildren.size());
  }
  // Comes last so that component callbacks find the new links and transform in place.
  updateActiveInHierarchy(parent->mActiveInHierarchy);
  return true;
}

int Object::siblingIndex() const {
  if (!mParent) return 0;
  auto& s = mParent->mChildren;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// The index counts positions after the object has left the list. With four siblings, index 9 is
// clamped to 3, the last slot, and a negative index gives 0.
void Object::setSiblingIndex(int index) {
  if (!mParent) return;
  auto& s = mParent->mChildren;
  s.erase(std::find(s.begin(), s.end(), this));
  std::size_t at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(s.size())));
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void Object::setAsLastSibling() {
  setSiblingIndex(static_cast<int>(mParent ? mParent->mChildren.size() : 0));
}
void Object::setAsFirstSibling() {
  setSiblingIndex(0);
}

// ---- activity --------------------------------------------------------------------------------------------

void Object::setActive(bool active) {
  if (mActiveSelf == active || mDestroyed) return;
  mActiveSelf = active;
  updateActiveInHierarchy(mParent ? mParent->mActiveInHierarchy : true);
}

// An unchanged result ends the walk early. Otherwise the flag is stored before the callbacks, so
// they see the new state.
void Object::updateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && mActiveSelf;
  if (now == mActiveInHierarchy) return;
  mActiveInHierarchy = now;
  // Index loops: a callback may add components or children.
  for (std::size_t i = 0; i < mComponents.size() && !mDestroyed; ++i) {
    if (now)
      enableComponent(*mComponents[i]);
    else
      disableComponent(*mComponents[i]);
  }
  // Passes the member rather than `now`, because a callback may have changed the state again.
  for (std::size_t i = 0; i < mChildren.size() && !mDestroyed; ++i)
    mChildren[i]->updateActiveInHierarchy(mActiveInHierarchy);
}

// Runs awake once, when the object is first active, even for a disabled component. onEnable
// follows only if awake left everything enabled and alive. mEnabledCalled is set before the
// callback, so a nested call can't repeat it, and onDisable stays paired with onEnable.
void Object::enableComponent(Component& c) {
  if (c.mDestroyed || !mActiveInHierarchy) return;
  if (!c.mAwoken) {
    c.mAwoken = true;
    c.awake();
  }
  if (c.mEnabled && !c.mEnabledCalled && !c.mDestroyed && mActiveInHierarchy) {
    c.mEnabledCalled = true;
    c.onEnable();
  }
}

void Object::disableComponent(Component& c) {
  if (c.mEnabledCalled) {
    c.mEnabledCalled = false;
    c.onDisable();
  }
}

// ---- transform -------------------------------------------------------------------------------------------

void Object::setLocalPosition(Vec3 p) {
  mLocalPosition = p;
}
void Object::setLocalRotation(Vec3 r) {
  mLocalRotation = r;
}
void Object::setLocalScale(Vec3 s) {
  mLocalScale = s;
}
void Object::setSize(Vec2 size) {
  mSize = size;
}

Affine2 Object::worldMatrix() const {
  Affine2 local = localMatrix(mLocalPosition, mLocalRotation, mLocalScale);
  return mParent ? mParent->worldMatrix() * local : local;
}

Vec3 Object::position() const {
  if (!mParent) return mLocalPosition;
  Vec3 parentWorld = mParent->position();
  Vec2 p = mParent->worldMatrix().apply(mLocalPosition.xy());
  return {p.x, p.y, parentWorld.z + mLocalPosition.z};
}

void Object::setPosition(Vec3 world) {
  if (!mParent) {
    mLocalPosition = world;
    return;
  }
  // With the parent at x 100 and scaled by 2, world x 140 becomes local 20. z ignores scale and is
  // a plain difference.
  Vec2 local = mParent->worldMatrix().inverse().apply(world.xy());
  mLocalPosition = {local.x, local.y, world.z - mParent->position().z};
}

Rect Object::worldRect() const {
  Affine2 m = worldMatrix();
  float hw = mSize.x / 2, hh = mSize.y / 2;
  // Rotation can make any corner the extreme one: a 100 by 50 object turned by 90 degrees yields a
  // 50 by 100 box.
  Vec2 corners[4] = {m.apply({-hw, -hh}), m.apply({hw, -hh}), m.apply({hw, hh}), m.apply({-hw, hh})};
  Vec2 lo = corners[0], hi = corners[0];
  for (Vec2 c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 Object::worldToLocal(Vec2 world) const {
  return worldMatrix().inverse().apply(world);
}

// ---- components ------------------------------------------------------------------------------------------

void Object::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.mObject = this;
  mComponents.push_back(std::move(component));
  if (mDestroyed) {
    c.mDestroyed = true;
    return;
  }
  // On an inactive object this does nothing, and awake waits for the first activation.
  enableComponent(c);
}

// ---- timed work ------------------------------------------------------------------------------------------

void Object::startSequence(Sequence sequence) {
  if (mDestroyed) return;
  mEngine->scheduler().start(*this, std::move(sequence));
}

void Object::invoke(double seconds, std::function<void()> action) {
  startSequence(delayedCall(seconds, std::move(action)));
}

// ---- lifetime --------------------------------------------------------------------------------------------

void Object::destroy() {
  if (mDestroyed || mDestroyPending) return;
  mDestroyPending = true;
  mEngine->mDestroyQueue.push_back(this);
  mEngine->mHasPendingDestroy = true;
}

// Only the top object is unlinked and buried; descendants stay in its child lists and are freed by
// its destructor.
void Object::destroyImmediate() {
  if (mDestroyed) return;
  if (mParent) mParent->removeChild(this);
  destroySubtree();
  mEngine->bury(this);
}

// mDestroyed is set first so that callbacks can't start sequences or reactivate the object.
// onDisable precedes the children's teardown and onDestroy follows it, reaching only awoken
// components. Refs expire last, so they still resolve inside those callbacks.
void Object::destroySubtree() {
  mDestroyed = true;
  for (std::size_t i = 0; i < mComponents.size(); ++i) disableComponent(*mComponents[i]);
  if (mOwnedSequences > 0) mEngine->scheduler().killOwnedBy(*this);
  if (mOwnedTweens > 0) mEngine->tweens().killOwnedBy(*this);
  for (std::size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->destroySubtree();
  for (std::size_t i = 0; i < mComponents.size(); ++i) {
    Component& c = *mComponents[i];
    if (c.mDestroyed) continue;
    if (c.mAwoken) c.onDestroy();
    c.mDestroyed = true;
    c.markDestroyed();
  }
  // A component's onDestroy may have started work on its dying object.
  if (mOwnedSequences > 0) mEngine->scheduler().killOwnedBy(*this);
  if (mOwnedTweens > 0) mEngine->tweens().killOwnedBy(*this);
  markDestroyed();
}

void Object::dontDestroyOnLoad() {
  if (mDestroyed || mParent == &mEngine->persistentRoot()) return;
  setParent(&mEngine->persistentRoot(), true);
}

}  // namespace rummy::platform

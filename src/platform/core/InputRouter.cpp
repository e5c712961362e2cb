/*
 * Turns queued input into handler calls and per-frame key state. The backend's calls only append
 * to a queue; dispatch later replays it in order. A press raycasts once and fixes which press,
 * drag and tap handlers serve the gesture until release, wherever the pointer goes. Those handlers
 * are held as weak references and checked again before each call, since a callback may destroy or
 * disable them.
 */
#include "platform/core/InputRouter.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"

namespace rummy::platform {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

bool isHitBy(const Object& o, const Affine2& world, Vec2 p) {
  bool target = false;
  for (const auto& c : o.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* image = dynamic_cast<const Image*>(c.get()); image && image->raycastTarget) target = true;
    if (auto* text = dynamic_cast<const Text*>(c.get()); text && text->raycastTarget) target = true;
  }
  if (!target) return false;
  // The point is taken into the object's own space, so a rotated or scaled rectangle needs only a
  // half-size comparison about its centre.
  Vec2 local = world.inverse().apply(p);
  Vec2 half = o.size() * 0.5f;
  return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y;
}

// Children are drawn after (above) their parent, later siblings above earlier ones: search in reverse.
Object* hitTest(Object& o, const Affine2& parent, Vec2 p) {
  // Either condition hides the whole subtree, not just this object.
  if (!o.activeSelf() || !o.blocksRaycasts()) return nullptr;
  Vec3 r = o.localRotation(), s = o.localScale();
  // Turns about x and y are flattened to a scale by their cosine: at 60 degrees about y the hit
  // area is half as wide.
  Affine2 world = parent * Affine2::compose(o.localPosition().xy(), r.z,
                                            {s.x * std::cos(r.y * DEG), s.y * std::cos(r.x * DEG)});
  const auto& children = o.children();
  for (std::size_t i = children.size(); i-- > 0;)
    if (Object* hit = hitTest(*children[i], world, p)) return hit;
  return isHitBy(o, world, p) ? &o : nullptr;
}

template <class Handler>
Component* findHandler(Object* from) {
  // The nearest object going up from the hit wins, so a child without a handler passes the gesture
  // to its parent.
  for (Object* o = from; o; o = o->parent())
    for (const auto& c : o->components())
      if (c->isActiveAndEnabled() && dynamic_cast<Handler*>(c.get())) return c.get();
  return nullptr;
}

template <class Handler>
Handler* live(const Ref<Component>& ref) {
  Component* c = ref.get();
  return c && c->isActiveAndEnabled() ? dynamic_cast<Handler*>(c) : nullptr;
}

}  // namespace

void InputRouter::pointerDown(Vec2 p) {
  mQueue.push_back({Queued::Kind::Down, p, {}});
}
void InputRouter::pointerMove(Vec2 p) {
  mQueue.push_back({Queued::Kind::Move, p, {}});
}
void InputRouter::pointerUp(Vec2 p) {
  mQueue.push_back({Queued::Kind::Up, p, {}});
}
void InputRouter::backKey() {
  mQueue.push_back({Queued::Kind::Back, {}, {}});
}
void InputRouter::typeText(std::string utf8) {
  mQueue.push_back({Queued::Kind::Text, {}, std::move(utf8)});
}
void InputRouter::eraseKey() {
  mQueue.push_back({Queued::Kind::Erase, {}, {}});
}
void InputRouter::enterKey() {
  mQueue.push_back({Queued::Kind::Enter, {}, {}});
}

Object* InputRouter::raycast(Vec2 p) const {
  // The letterbox bands hold nothing to hit, whatever is parked there.
  if (!mEngine.canvas().referenceArea().contains(p)) return nullptr;
  // Persistent objects are tried first and so cover the scene.
  if (Object* hit = hitTest(mEngine.persistentRoot(), {}, p)) return hit;
  return hitTest(mEngine.sceneRoot(), {}, p);
}

void InputRouter::dispatch() {
  // Reset before the empty-queue return, so key state lasts exactly one dispatch.
  mBackKeyDown = false;
  mTyped.clear();
  mErasePresses = 0;
  mEnterKeyDown = false;
  if (mQueue.empty()) return;
  // Input queued by a handler lands in the other vector and waits for the next dispatch, leaving
  // this loop's iterators valid.
  mWorking.swap(mQueue);
  for (const Queued& q : mWorking) {
    switch (q.kind) {
      case Queued::Kind::Down:
        handleDown(q.position);
        break;
      case Queued::Kind::Move:
        handleMove(q.position);
        break;
      case Queued::Kind::Up:
        handleUp(q.position);
        break;
      case Queued::Kind::Back:
        mBackKeyDown = true;
        break;
      case Queued::Kind::Text:
        mTyped += q.text;
        break;
      case Queued::Kind::Erase:
        ++mErasePresses;
        break;
      case Queued::Kind::Enter:
        mEnterKeyDown = true;
        break;
    }
  }
  mWorking.clear();
}

PointerEvent InputRouter::makeEvent(Vec2 p, Object* hovered) {
  PointerEvent e;
  e.position = p;
  e.delta = p - mLastPosition;
  e.pressPosition = mPressPosition;
  e.pressed = mPressed.get();
  e.hovered = hovered;
  return e;
}

void InputRouter::handleDown(Vec2 p) {
  if (mDown) handleUp(mPosition);  // a press without release (a lost window event) ends first
  mDown = true;
  mDragging = false;
  mPosition = mLastPosition = mPressPosition = p;
  Object* hit = raycast(p);
  mPressed = hit;
  // The three searches are independent, so the handlers may sit on different objects.
  mPressHandler = findHandler<PressHandler>(hit);
  mDragHandler = findHandler<DragHandler>(hit);
  mTapHandler = findHandler<TapHandler>(hit);
  if (auto* h = live<PressHandler>(mPressHandler)) h->onPointerDown(makeEvent(p, hit));
}

void InputRouter::handleMove(Vec2 p) {
  mPosition = p;
  if (mDown) {
    // Travel is measured from the press point, and exactly 10 units is still no drag. Without a
    // live drag handler the state stays unset, so a long move can still end as a tap.
    if (!mDragging && (p - mPressPosition).length() > DRAG_THRESHOLD) {
      if (auto* h = live<DragHandler>(mDragHandler)) {
        mDragging = true;
        PointerEvent e = makeEvent(p, raycast(p));
        h->onBeginDrag(e);
        // Looked up again because onBeginDrag may have removed or disabled the handler.
        if (auto* again = live<DragHandler>(mDragHandler)) again->onDrag(e);
      }
    } else if (mDragging) {
      if (auto* h = live<DragHandler>(mDragHandler)) h->onDrag(makeEvent(p, raycast(p)));
    }
  }
  mLastPosition = p;
}

void InputRouter::handleUp(Vec2 p) {
  if (!mDown) return;
  // A release at a new place is first handled as a move, which may itself start the drag that then
  // ends here.
  if (p != mPosition) handleMove(p);
  Object* hovered = raycast(p);
  PointerEvent e = makeEvent(p, hovered);
  mDown = false;
  if (auto* h = live<PressHandler>(mPressHandler)) h->onPointerUp(e);
  if (mDragging) {
    if (auto* h = live<DragHandler>(mDragHandler)) h->onEndDrag(e);
  } else if (auto* h = live<TapHandler>(mTapHandler)) {
    Object& target = mTapHandler.get()->object();
    // A tap needs the release over the handler's object or a descendant; sliding off cancels it.
    if (hovered && (hovered == &target || hovered->isDescendantOf(target))) h->onTap(e);
  }
  mDragging = false;
  mPressed = nullptr;
  mPressHandler = mDragHandler = mTapHandler = nullptr;
}

// Handlers get no callback here. A later release is ignored because the pointer no longer counts
// as down.
void InputRouter::cancel() {
  mQueue.clear();
  mDown = mDragging = false;
  mPressed = nullptr;
  mPressHandler = mDragHandler = mTapHandler = nullptr;
}

}  // namespace rummy::platform

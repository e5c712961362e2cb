#include "platform/web/PageTextInput.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/TextField.h"

namespace rummy::platform {

namespace {

EM_JS(void, web_text_follow,
      (const char* value, int digits, double left, double top, double width, double height),
      { RummyWeb.textEntry().follow(UTF8ToString(value), digits != 0, left, top, width, height); });

EM_JS(void, web_text_focus, (int again), { RummyWeb.textEntry().focus(again != 0); });

EM_JS(void, web_text_release, (), { RummyWeb.textEntry().release(); });

PageTextInput* currentInput = nullptr;

// The text field a tap on `hit` reaches: the nearest one at or above it.
TextField* fieldAt(Object* hit) {
  for (Object* o = hit; o; o = o->parent())
    if (auto* field = o->getComponent<TextField>()) return field->isActiveAndEnabled() ? field : nullptr;
  return nullptr;
}

}  // namespace

PageTextInput::PageTextInput(Engine& engine, std::function<void()> wake, std::function<Vec2(Vec2)> toCss)
    : mEngine(engine), mWake(std::move(wake)), mToCss(std::move(toCss)) {
  currentInput = this;
}

PageTextInput::~PageTextInput() {
  if (currentInput == this) currentInput = nullptr;
}

void PageTextInput::tapEnded(Vec2 canvasPoint) {
  TextField* field = fieldAt(mEngine.input().raycast(canvasPoint));
  if (!field) return;
  // The engine focuses the field when it routes the tap, in the next frame: too late for the keyboard.
  mField = field;
  show(*field);
  web_text_focus(1);
}

void PageTextInput::follow() {
  // Typing still queued has not reached the field: its value would undo it on the element.
  if (mEngine.input().hasQueuedInput()) return;
  TextField* field = TextField::focusedField();
  if (!field) {
    if (mField) web_text_release();
    mField = nullptr;
    return;
  }
  const bool moved = mField.get() != field;
  mField = field;
  show(*field);
  if (moved) web_text_focus(0);
}

void PageTextInput::show(TextField& field) {
  const Rect r = cssRect(field.object());
  web_text_follow(field.value().c_str(), field.digitsOnly ? 1 : 0, r.x, r.y, r.width, r.height);
}

Rect PageTextInput::cssRect(const Object& object) const {
  const Rect world = object.worldRect();
  const Vec2 a = mToCss(mEngine.canvas().canvasToScreen(world.min()));
  const Vec2 b = mToCss(mEngine.canvas().canvasToScreen(world.max()));
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void PageTextInput::edited(int erase, const char* text) {
  // An erase first takes back text of this same frame.
  for (; erase > 0 && !mText.empty(); --erase)
    while (!mText.empty()) {
      const auto last = static_cast<unsigned char>(mText.back());
      mText.pop_back();
      if ((last & 0xC0u) != 0x80u) break;
    }
  mErase += erase;
  if (text) mText += text;
  mWake();
}

void PageTextInput::flush() {
  InputRouter& input = mEngine.input();
  for (; mErase > 0; --mErase) input.eraseKey();
  if (!mText.empty()) input.typeText(std::move(mText));
  mText.clear();
}

void PageTextInput::entered() {
  // After what was typed before it.
  flush();
  mEngine.input().enterKey();
  mWake();
}

}  // namespace rummy::platform

extern "C" EMSCRIPTEN_KEEPALIVE void rummy_web_text_edit(int erase, char* text) {
  if (rummy::platform::currentInput) rummy::platform::currentInput->edited(erase, text);
  std::free(text);
}

extern "C" EMSCRIPTEN_KEEPALIVE void rummy_web_text_enter() {
  if (rummy::platform::currentInput) rummy::platform::currentInput->entered();
}

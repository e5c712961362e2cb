#pragma once
// Typing on the page: an invisible input element (RummyWeb.textEntry) lies over the engine's focused
// TextField and holds the browser's focus while the field has the engine's, so a phone opens its keyboard
// (a number pad for a digits-only field) and every kind of typing the browser knows (a phone keyboard's
// words, autocorrect, paste, a hardware keyboard) reaches the field as typed text, erase and enter keys.
// The field keeps its own look: the engine draws it.
//
// A phone opens its keyboard only for an element focused inside the touch's own event, so a tap that ends
// on a text field focuses the element at once (`tapEnded`); a field the game focuses by itself (a dialog
// that opens) gets it after the frame (`follow`).

#include <functional>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace rummy::platform {

class Engine;
class Object;
class TextField;

class PageTextInput {
 public:
  // `wake` asks the page for a frame (typing arrived); `toCss` maps screen pixels to the page's CSS
  // pixels.
  PageTextInput(Engine& engine, std::function<void()> wake, std::function<Vec2(Vec2)> toCss);
  ~PageTextInput();
  PageTextInput(const PageTextInput&) = delete;
  PageTextInput& operator=(const PageTextInput&) = delete;

  // A press ended at `canvasPoint` (inside the browser's touch or mouse event).
  void tapEnded(Vec2 canvasPoint);
  // After a frame: the element follows the engine's focused field, or lets go of the keyboard.
  void follow();

  // From the element: erase `erase` code points, then add `text`; the enter key.
  void edited(int erase, const char* text);
  void entered();
  // Before a frame: the edits since the last one go to the engine as one. A frame's input is a count of
  // erase presses and the text typed after them, and the page types faster than frames come.
  void flush();

 private:
  void show(TextField& field);
  Rect cssRect(const Object& object) const;

  Engine& mEngine;
  std::function<void()> mWake;
  std::function<Vec2(Vec2)> mToCss;
  Ref<TextField> mField;  // the field the element serves, null when it has let go
  int mErase = 0;         // the edit not yet handed to the engine: erase presses, then text
  std::string mText;
};

}  // namespace rummy::platform

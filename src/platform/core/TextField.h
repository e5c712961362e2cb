#pragma once
// A one-line text input on an object that also carries a `Text`: while focused it takes the typed text,
// the erase key and the enter key of each frame (InputRouter), keeps at most `maxLength` characters
// (UTF-8 code points; control characters are dropped) and shows the value with a caret, or the
// placeholder when empty and unfocused. A tap on it focuses it. A backend that types through a system text
// input (the browser's, whose phone keyboard opens only for a focused element) follows `focusedField()`.
//
//   auto& field = nameObject.addComponent<TextField>();
//   field.maxLength = 40;
//   field.onValueChanged.add([](const std::string& value) { ... });
//   field.onSubmit.add([](const std::string& value) { ... });   // the enter key

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Pointer.h"
#include "platform/core/Ref.h"

namespace rummy::platform {

class TextField : public Component, public TapHandler {
 public:
  std::size_t maxLength = 64;
  std::string placeholder;
  // Only the digits 0-9 are kept; a phone offers its number pad.
  bool digitsOnly = false;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onSubmit;

  const std::string& value() const { return mValue; }
  // Replaces the value (cut to `maxLength`); raises onValueChanged when it changed.
  void setValue(std::string_view value);
  bool focused() const { return mFocused; }
  void setFocused(bool focused);
  // The field focused last, while it is still focused and shown; else null.
  static TextField* focusedField();

  void onTap(const PointerEvent& event) override;

 protected:
  void onEnable() override { refresh(); }
  void update() override;

 private:
  void refresh();

  std::string mValue;
  bool mFocused = false;
  static inline Ref<TextField> mLastFocused;
};

}  // namespace rummy::platform

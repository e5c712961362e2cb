/*
 * Edits a line of text from the keyboard and shows it in the `Text` on the same object. A tap
 * gives focus; while focused, `update()` builds the next value from the frame's input and hands it
 * to `setValue()`, which filters it and refreshes the label.
 */
#include "platform/core/TextField.h"

#include "platform/core/Engine.h"
#include "platform/core/Text.h"

namespace rummy::platform {

namespace {

bool isContinuationByte(unsigned char c) {
  return (c & 0xC0u) == 0x80u;
}

// The first `limit` code points of `text`, control characters (and with `digitsOnly` all but 0-9) left out.
std::string printable(std::string_view text, std::size_t limit, bool digitsOnly) {
  std::string out;
  std::size_t points = 0;
  for (std::size_t i = 0; i < text.size();) {
    // A lead byte and its continuation bytes are kept or dropped together and count once: "é" is
    // two bytes but one point.
    std::size_t length = 1;
    while (i + length < text.size() && isContinuationByte(static_cast<unsigned char>(text[i + length])))
      ++length;
    const auto lead = static_cast<unsigned char>(text[i]);
    const bool kept = digitsOnly ? lead >= '0' && lead <= '9' : lead >= 0x20u && lead != 0x7Fu;
    if (kept) {
      if (points == limit) break;
      out.append(text.substr(i, length));
      ++points;
    }
    i += length;
  }
  return out;
}

void eraseLastCodePoint(std::string& text) {
  // Pops back through the lead byte, so "aé" loses two bytes and becomes "a".
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if (!isContinuationByte(last)) return;
  }
}

}  // namespace

void TextField::setValue(std::string_view value) {
  std::string next = printable(value, maxLength, digitsOnly);
  // Input that filters down to the current value, such as a letter under `digitsOnly`, raises no
  // event.
  if (next == mValue) return refresh();
  mValue = std::move(next);
  refresh();
  onValueChanged.raise(mValue);
}

void TextField::setFocused(bool focused) {
  mFocused = focused;
  if (focused) mLastFocused = this;
  refresh();
}

TextField* TextField::focusedField() {
  TextField* field = mLastFocused.get();
  return field && field->mFocused && field->isActiveAndEnabled() ? field : nullptr;
}

void TextField::onTap(const PointerEvent&) {
  setFocused(true);
}

void TextField::update() {
  if (!mFocused) return;
  const InputRouter& input = engine().input();
  if (!input.typedText().empty() || input.erasePresses() > 0) {
    // Erasures apply before typed text, and the single `setValue()` raises at most one change per
    // frame.
    std::string next = mValue;
    for (int i = 0; i < input.erasePresses(); ++i) eraseLastCodePoint(next);
    next += input.typedText();
    setValue(next);
  }
  // Checked after the edit, so characters typed in the same frame are submitted too.
  if (input.enterKeyDown()) onSubmit.raise(mValue);
}

void TextField::refresh() {
  auto* label = object().getComponent<Text>();
  if (!label) return;
  if (mValue.empty() && !mFocused)
    label->setText(placeholder);
  else
    label->setText(mFocused ? mValue + "|" : mValue);
}

}  // namespace rummy::platform

/*
 * Drives text fields through a headless engine, checking which typed characters a field keeps and
 * which field counts as focused. The helper builds a field on a new object, and the tests then
 * change it by direct calls or by a simulated tap. Focus is looked up through a static call, so
 * the tests check the answer after each change of focus, visibility or lifetime.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Text.h"
#include "platform/core/TextField.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

namespace {

TextField& addField(Engine& engine, const std::string& name, Vec3 position) {
  Object& o = engine.createObject(name);
  o.setLocalPosition(position);
  o.setSize({400, 80});
  o.addComponent<Text>().raycastTarget = true;
  return o.addComponent<TextField>();
}

TEST(TextField, ADigitsOnlyFieldKeepsTheDigitsUpToItsLength) {
  Engine engine;
  HeadlessRunner run(engine);
  TextField& field = addField(engine, "code", {0, 0, 0});
  field.maxLength = 5;
  field.digitsOnly = true;
  // "x1 2-3" loses everything but its digits, and "1234567" is cut to five. The bytes C2 B9 are a
  // superscript one, which does not count as a digit. That literal is split because a hex escape
  // would otherwise swallow the 9 after it.
  struct Case {
    const char* typed;
    const char* kept;
  } cases[] = {{"12345", "12345"},
               {"x1 2-3", "123"},
               {"1234567", "12345"},
               {"\xC2\xB9"
                "9",
                "9"},
               {"", ""}};
  for (const Case& c : cases) {
    field.setValue(c.typed);
    EXPECT_EQ(field.value(), c.kept) << c.typed;
  }
  // The limit of five still holds, and "Ada 1" is exactly five characters long.
  field.digitsOnly = false;
  field.setValue("Ada 1");
  EXPECT_EQ(field.value(), "Ada 1");
}

TEST(TextField, TheFocusedFieldIsTheOneFocusedLastWhileItIsFocusedAndShown) {
  Engine engine;
  HeadlessRunner run(engine);
  TextField& name = addField(engine, "name", {0, 200, 0});
  TextField& code = addField(engine, "code", {0, -200, 0});
  run.stepFrames(1);
  EXPECT_EQ(TextField::focusedField(), nullptr);

  run.tap({0, 200});
  EXPECT_EQ(TextField::focusedField(), &name);
  code.setFocused(true);
  EXPECT_EQ(TextField::focusedField(), &code);
  code.object().setActive(false);
  EXPECT_EQ(TextField::focusedField(), nullptr) << "a hidden field takes no typing";
  code.object().setActive(true);
  code.setFocused(false);
  EXPECT_EQ(TextField::focusedField(), nullptr) << "the last one let go; the earlier one is not brought back";
  name.setFocused(true);
  // The field is destroyed while focused, so the static lookup must not keep pointing at it.
  name.object().destroyImmediate();
  EXPECT_EQ(TextField::focusedField(), nullptr);
}

}  // namespace

#pragma once
// Text handed from the page's JavaScript to C++: RummyWeb.toWasmString copies a string into malloc'ed
// memory, and these take it over (and free it).

#include <string>

namespace rummy::platform {

std::string takeText(char* malloced);

// "<tag>\n<text>": a short answer kind and its text.
struct TaggedText {
  std::string tag;
  std::string text;
};
TaggedText takeTaggedText(char* malloced);

}  // namespace rummy::platform

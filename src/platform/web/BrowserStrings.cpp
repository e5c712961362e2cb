/*
 * Turns malloc'ed text from JavaScript into C++ strings, freeing the original, and splits tagged
 * answers at their first newline.
 */
#include "platform/web/BrowserStrings.h"

#include <cstdlib>

namespace rummy::platform {

std::string takeText(char* malloced) {
  if (!malloced) return {};
  std::string text(malloced);
  std::free(malloced);
  return text;
}

TaggedText takeTaggedText(char* malloced) {
  std::string whole = takeText(malloced);
  const auto split = whole.find('\n');
  // Without a newline the whole answer is the tag; "read\na\nb" gives the tag "read" and the text
  // "a\nb".
  if (split == std::string::npos) return {whole, {}};
  return {whole.substr(0, split), whole.substr(split + 1)};
}

}  // namespace rummy::platform

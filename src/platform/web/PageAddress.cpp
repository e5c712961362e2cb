/*
 * Asks the page's JavaScript for its origin and for single query values, taking over each
 * malloc'ed answer through BrowserStrings.
 */
#include "platform/web/PageAddress.h"

#include <emscripten.h>

#include "platform/web/BrowserStrings.h"

namespace rummy::platform {

namespace {

EM_JS(char*, web_page_origin, (), { return RummyWeb.toWasmString(location.origin); });

EM_JS(char*, web_page_query, (const char* name),
      { return RummyWeb.toWasmString(RummyWeb.queryAnswer(location.search, UTF8ToString(name))); });

}  // namespace

std::string pageOrigin() {
  return takeText(web_page_origin());
}

std::optional<std::string> pageQueryValue(std::string_view name) {
  const std::string key(name);
  TaggedText got = takeTaggedText(web_page_query(key.c_str()));
  // The tag says whether the name is present: "1" followed by empty text gives an empty string,
  // not nullopt, so an empty value differs from an absent one.
  if (got.tag != "1") return std::nullopt;
  return got.text;
}

}  // namespace rummy::platform

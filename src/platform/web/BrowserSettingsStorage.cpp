/*
 * Keeps the settings document in the page's storage through one JavaScript call, web_storage,
 * whose second argument picks the action: read, aside or write. Each answer is malloc'ed text that
 * BrowserStrings copies and frees. Reading and setting aside answer with a tag line and then text,
 * while a write answers with bare problem text.
 */
#include "platform/web/BrowserSettingsStorage.h"

#include <emscripten.h>

#include <cstdio>

#include "platform/web/BrowserStrings.h"

namespace rummy::platform {

namespace {

// Each returns a malloc'ed answer of backend.js's storageAnswer (see BrowserStrings.h).
EM_JS(char*, web_storage, (const char* key, const char* what, const char* document), {
  return RummyWeb.toWasmString(RummyWeb.storageAnswer(RummyWeb.pageStorage(), UTF8ToString(key),
                                                      UTF8ToString(what), UTF8ToString(document)));
});

}  // namespace

std::string BrowserSettingsStorage::name() const {
  return std::string("the browser storage \"") + STORAGE_KEY + "\"";
}

std::string BrowserSettingsStorage::place() const {
  return "the browser storage";
}

SettingsRead BrowserSettingsStorage::read() {
  TaggedText got = takeTaggedText(web_storage(STORAGE_KEY, "read", ""));
  if (got.tag == "read") return {SettingsRead::Kind::Read, std::move(got.text), {}};
  // A default SettingsRead stands for nothing stored yet. Any other tag, including the empty one
  // made from a null answer, falls through to Unreadable, with the text passed on.
  if (got.tag == "missing") return {};
  return {SettingsRead::Kind::Unreadable, {}, std::move(got.text)};
}

bool BrowserSettingsStorage::setAside(std::string& outcome) {
  TaggedText got = takeTaggedText(web_storage(STORAGE_KEY, "aside", ""));
  outcome = std::move(got.text);
  return got.tag == "ok";
}

bool BrowserSettingsStorage::write(const std::string& document) {
  std::string problem = takeText(web_storage(STORAGE_KEY, "write", document.c_str()));
  if (problem.empty()) return true;
  std::fprintf(stderr, "[error] settings: %s (the stored settings keep their previous content)\n",
               problem.c_str());
  return false;
}

}  // namespace rummy::platform

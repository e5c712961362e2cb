/*
 * Asks for the fallback fonts when a glyph is first missing, then adds each one in a step posted
 * to the engine and requests a redraw.
 */
#include "platform/web/PageFallbackFonts.h"

#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Font.h"
#include "platform/core/Log.h"

namespace rummy::platform {

namespace {

// Kept at file scope because the plain function callbacks have no capture to carry the engine in.
Engine* fontEngine = nullptr;

// The bytes are copied into a vector because Emscripten frees its download buffer once this
// callback returns.
void fontCame(void* name, void* bytes, int size) {
  const auto* begin = static_cast<const unsigned char*>(bytes);
  auto font = Font::fromBytes(std::vector<unsigned char>(begin, begin + size));
  if (!font)
    logWarning(std::string("page: the fallback font ") + static_cast<const char*>(name) + " does not read");
  // A frame laid out meanwhile showed '?': the next one lays its texts out again.
  if (fontEngine)
    fontEngine->post([font = std::move(font)] {
      Font::addFallback(font);
      fontEngine->requestRedraw();
    });
}

void fontMissing(void* name) {
  logWarning(std::string("page: cannot fetch the fallback font ") + static_cast<const char*>(name));
}

}  // namespace

void PageFallbackFonts::fetchWhenNeeded(Engine& engine) {
  fontEngine = &engine;
  Font::whenGlyphMissing([] {
    for (const char* name : Font::FALLBACK_FILE_NAMES)
      emscripten_async_wget_data((std::string("fonts/") + name).c_str(), const_cast<char*>(name), fontCame,
                                 fontMissing);
  });
}

}  // namespace rummy::platform

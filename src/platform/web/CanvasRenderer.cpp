/*
 * Flattens each draw list into an array of doubles and hands it to a JavaScript painter, which the
 * constructor creates before anything is drawn. render compares the new list with the one last
 * shown, sends textures the page lacks, encodes the commands that touch damage and keeps the list
 * for the next comparison. mFrame counts render calls and is the clock by which unused textures
 * age.
 */
#include "platform/web/CanvasRenderer.h"

#include <emscripten.h>

#include "platform/core/Texture.h"

namespace rummy::platform {

namespace {

// A texture unused for this many frames is dropped (it is sent again if it comes back).
constexpr std::uint64_t EVICT_AFTER_FRAMES = 600;
constexpr std::uint64_t EVICT_EVERY_FRAMES = 120;

EM_JS(void, web_canvas_open, (const char* selector), {
  var canvas = document.querySelector(UTF8ToString(selector));
  var makeCanvas = function(w, h) {
    if (typeof OffscreenCanvas != 'undefined') return new OffscreenCanvas(w, h);
    var c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    return c;
  };
  RummyWeb.painter = new RummyWeb.CanvasPainter(canvas, makeCanvas);
});

EM_JS(void, web_canvas_upload, (double id, double version, int width, int height, const std::uint8_t* rgba), {
  RummyWeb.painter.upload(id, version, width, height, HEAPU8.subarray(rgba, rgba + width * height * 4));
});

EM_JS(void, web_canvas_drop, (double id), { RummyWeb.painter.drop(id); });

// The pointers are byte addresses, so the shift by 3 turns them into indexes of 8-byte doubles:
// address 64 is element 8. The subarrays are views of the program's memory, not copies, and the
// next render overwrites it. A null damage list reaches the painter only when the whole frame is
// damaged.
EM_JS(void, web_canvas_draw,
      (int width, int height, double r, double g, double b, double top, double bottom, const double* commands,
       int count, const double* damage, int rects),
      {
        var fields = RummyWeb.COMMAND_FIELDS;
        RummyWeb.painter.draw(
            width, height, [ r, g, b ], HEAPF64.subarray(commands >> 3, (commands >> 3) + count * fields),
            count, top, bottom, rects > 0 ? HEAPF64.subarray(damage >> 3, (damage >> 3) + rects * 4) : null);
      });

}  // namespace

CanvasRenderer::CanvasRenderer(const Canvas& canvas, const std::string& canvasSelector) : mCanvas(canvas) {
  web_canvas_open(canvasSelector.c_str());
}

void CanvasRenderer::encode(const DrawCommand& c, std::vector<double>& out) {
  // One bit per switch: flipY with radial gives 2 + 4 = 6.
  const int flags = (c.flipX ? 1 : 0) | (c.flipY ? 2 : 0) | (c.radial ? 4 : 0) | (c.clockwise ? 8 : 0);
  // The order must match what the page's painter reads. A value missing here would compile and
  // leave a zero at the end.
  const double fields[COMMAND_FIELDS] = {
      c.kind == DrawCommand::Kind::Texture ? 0.0 : 1.0,
      static_cast<double>(c.shape),
      static_cast<double>(flags),
      c.center.x,
      c.center.y,
      c.size.x,
      c.size.y,
      c.angle,
      c.color.r,
      c.color.g,
      c.color.b,
      c.color.a,
      static_cast<double>(c.textureId),
      c.region.x,
      c.region.y,
      c.region.width,
      c.region.height,
      c.cornerRadius,
      c.thickness,
      c.fillAmount,
  };
  out.insert(out.end(), fields, fields + COMMAND_FIELDS);
}

void CanvasRenderer::uploadIfNeeded(const DrawCommand& c) {
  if (c.kind != DrawCommand::Kind::Texture || !c.texture) return;
  auto [entry, added] = mUploaded.try_emplace(c.textureId);
  entry->second.lastUsed = mFrame;
  if (!added && entry->second.version == c.textureVersion) return;
  const TextureData& data = *c.texture;
  const std::vector<std::uint8_t>& pixels = data.pixels();
  // The version is recorded only past this check, so a buffer of the wrong size is never marked as
  // sent.
  if (pixels.size() != static_cast<std::size_t>(data.width) * data.height * 4) return;
  entry->second.version = c.textureVersion;
  web_canvas_upload(static_cast<double>(c.textureId), c.textureVersion, data.width, data.height,
                    pixels.data());
  data.releasePixels();  // the page keeps its own copy
}

void CanvasRenderer::evictUnused() {
  for (auto it = mUploaded.begin(); it != mUploaded.end();) {
    // Checked every 120 frames, so a texture goes 601 to 720 frames after its last use.
    if (mFrame - it->second.lastUsed > EVICT_AFTER_FRAMES) {
      web_canvas_drop(static_cast<double>(it->first));
      it = mUploaded.erase(it);
    } else {
      ++it;
    }
  }
}

void CanvasRenderer::render(const DrawList& list) {
  ++mFrame;
  FrameDamage damage;
  if (mShowsAnything)
    damage = FrameDamage::between(mShown, list);
  else
    damage.full = true;
  mCommands.clear();
  int count = 0;
  for (const DrawCommand& c : list.commands) {
    // Every texture on screen counts as used, drawn again this frame or not.
    uploadIfNeeded(c);
    // Skipped only after uploadIfNeeded has refreshed the texture's age; otherwise a still picture
    // would be evicted while on screen.
    if (!damage.full && !FrameDamage::touches(damage.rects, FrameDamage::bounds(c))) continue;
    encode(c, mCommands);
    ++count;
  }
  mDamage.clear();
  for (const PixelRect& r : damage.rects)
    mDamage.insert(mDamage.end(), {1.0 * r.x, 1.0 * r.y, 1.0 * r.width, 1.0 * r.height});
  // Canvas y runs from the centre, so the reference area's edges lie at plus and minus half its
  // height.
  const float halfHeight = mCanvas.referenceResolution().y / 2;
  const double top = mCanvas.canvasToScreen({0, halfHeight}).y;
  const double bottom = mCanvas.canvasToScreen({0, -halfHeight}).y;
  if (damage.full || !damage.rects.empty())
    web_canvas_draw(list.width, list.height, list.clearColor.r, list.clearColor.g, list.clearColor.b, top,
                    bottom, mCommands.data(), count, mDamage.data(), static_cast<int>(damage.rects.size()));
  mShown = list;
  mShowsAnything = true;
  if (mFrame % EVICT_EVERY_FRAMES == 0) evictUnused();
}

}  // namespace rummy::platform

#pragma once
// Draws the engine's draw lists on a canvas element with the browser's Canvas 2D (page/backend.js's
// CanvasPainter): one call per frame carries every command as numbers; a texture's pixels cross once,
// when it is first drawn or has changed, and textures unused for a while are dropped on both sides.
// Drawing stays inside the reference canvas's height: a screen taller than the table (a phone held
// upright) shows bars above and below, not the dialogs parked off the table. Only what changed since the
// last frame is painted again (FrameDamage): a turn's timer ring repaints its own square.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Canvas.h"
#include "platform/core/DrawList.h"
#include "platform/core/FrameDamage.h"

namespace rummy::platform {

class CanvasRenderer : public Renderer {
 public:
  // The fields of one command as backend.js reads them.
  static constexpr int COMMAND_FIELDS = 20;

  // `canvas` (the engine's) must outlive the renderer.
  CanvasRenderer(const Canvas& canvas, const std::string& canvasSelector);
  void render(const DrawList& list) override;
  // The canvas element was cleared (its size set): the next frame is painted whole.
  void invalidate() { mShowsAnything = false; }

  // The numbers that describe `command` (COMMAND_FIELDS of them), appended to `out`.
  static void encode(const DrawCommand& command, std::vector<double>& out);

 private:
  struct Uploaded {
    std::uint32_t version = 0;
    std::uint64_t lastUsed = 0;
  };
  void uploadIfNeeded(const DrawCommand& command);
  void evictUnused();

  const Canvas& mCanvas;
  std::unordered_map<std::uint64_t, Uploaded> mUploaded;
  std::vector<double> mCommands;
  std::vector<double> mDamage;  // x, y, width, height of each damaged rectangle
  DrawList mShown;              // what the canvas shows
  bool mShowsAnything = false;
  std::uint64_t mFrame = 0;
};

}  // namespace rummy::platform

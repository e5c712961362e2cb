#pragma once
// What changed on screen between two frames, as a few rectangles of window pixels, so that the page and
// the desktop's software renderer repaint only those (a turn's timer ring, a card on its way, the title's
// wobbling video button) and a phone's battery or a laptop's core is spared the rest.
//
// The damage is where the commands that differ at the same place in the drawing order lie, in the old
// frame and in the new. A pixel outside it is covered by the same commands in the same order in both
// frames, so it already shows the new frame. An inserted or removed command shifts every later one and
// damages them all: correct, and rare (cards come and go a few times a round).

#include <cstddef>
#include <vector>

#include "platform/core/DrawList.h"

namespace rummy::platform {

struct FrameDamage {
  static constexpr std::size_t MAX_RECTS = 4;
  // Damage over this share of the window repaints it whole (one rectangle is cheaper than many).
  static constexpr double FULL_SHARE = 0.6;

  bool full = false;             // repaint everything (the window's size or the canvas changed)
  std::vector<PixelRect> rects;  // else these, at most MAX_RECTS; none when nothing changed

  static FrameDamage between(const DrawList& before, const DrawList& after);
  // The pixels `command` may touch: its turned rectangle's bounds, with a pixel for the smoothing.
  static PixelRect bounds(const DrawCommand& command);
  // Whether a command with `commandBounds` touches any of `rects`.
  static bool touches(const std::vector<PixelRect>& rects, const PixelRect& commandBounds);
};

}  // namespace rummy::platform

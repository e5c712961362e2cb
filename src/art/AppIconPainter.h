#pragma once
// The game's icon, painted like the rest of its art: a fan of three cards (spade, heart, club) on the
// table's green. The desktop entry, the installed page's manifest and the browser tab show it.

#include "art/PixelCanvas.h"

namespace rummy::art {

class AppIconPainter {
 public:
  // A `size` x `size` icon. Plain: a rounded square with clear corners. Maskable (a phone's launcher
  // cuts its own shape out of it): the green fills the square and the cards keep to its middle, inside
  // the circle every mask keeps.
  static PixelCanvas paint(int size, bool maskable = false);
};

}  // namespace rummy::art

#pragma once
// Turns the scene tree into a draw list in window pixels (Engine::buildDrawList uses it).

#include "platform/core/DrawList.h"

namespace rummy::platform {

class Canvas;
class Object;
class Image;
class Text;

class DrawListBuilder {
 public:
  DrawListBuilder(const Canvas& canvas, DrawList& out);
  void add(const Object& root);

 private:
  void visit(const Object& o, const Affine2& parent, float alpha);
  void addImage(const Image& image, const Object& o, const Affine2& screen, float alpha);
  void addText(const Text& text, const Object& o, const Affine2& screen, float alpha);

  Affine2 mCanvasToScreen;
  DrawList& mOut;
};

}  // namespace rummy::platform

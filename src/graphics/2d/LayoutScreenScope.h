#pragma once
// The sprite screen of a layout authored for a fixed screen size: while the scope lives, the
// sprite manager's screen is that size and its safe margins the whole of it, so every anchor is
// 0 and the layout stands where it was authored; the previous screen and margins come back when
// the scope ends. The anchors are read when nodes are updated (their quads are placed then) and
// the projection when they are drawn, so both must run inside such a scope: the 640 x 480
// layouts on the 4:3 display, whose sprite screen is otherwise the 1280 x 720 design space
// narrowed to 960 x 720.
#include "graphics/2d/SpriteManager.h"

class LayoutScreenScope {
 public:
  // Inactive (nothing changes) when `active` is false.
  LayoutScreenScope(float width, float height, bool active = true);
  ~LayoutScreenScope();
  LayoutScreenScope(const LayoutScreenScope&) = delete;
  LayoutScreenScope& operator=(const LayoutScreenScope&) = delete;

 private:
  bool active_;
  ScreenRect savedRect_;
  SafeMargins savedMargins_;
};

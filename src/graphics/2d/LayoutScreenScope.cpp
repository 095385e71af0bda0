/*
 * Saves the sprite manager's screen rect and safe margins on construction and writes them back on
 * destruction, so nested scopes unwind in reverse order.
 */
#include "graphics/2d/LayoutScreenScope.h"

LayoutScreenScope::LayoutScreenScope(float width, float height, bool active) : active_(active) {
  if (!active_) return;
  SpriteManager& manager = SpriteManager::Instance();
  manager.GetScreenRect(&savedRect_);
  manager.GetSafeMargins(&savedMargins_);
  const ScreenRect rect{width, height, 0.5f, 0.5f};
  const SafeMargins margins{0.0f, 0.0f, width, height};
  manager.SetScreenRect(&rect);
  manager.SetSafeMargins(&margins);
}

LayoutScreenScope::~LayoutScreenScope() {
  // An inactive scope saved nothing, so it restores nothing.
  if (!active_) return;
  SpriteManager& manager = SpriteManager::Instance();
  manager.SetScreenRect(&savedRect_);
  manager.SetSafeMargins(&savedMargins_);
}

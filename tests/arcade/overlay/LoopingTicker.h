#pragma once
// A news ticker of a screen mode brought into its loop, online, with its pieces measured at ten
// pixels a character (no font needed): its frame is placed on the sprite screen in use, as the
// overlay's update places it. The frame package must be in the data tree.
#include <gtest/gtest.h>

#include "arcade/overlay/NewsTicker.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"

inline bool LoopingTickerOnline() { return true; }

// The frame's sprite, or null when the ticker shows none.
inline const Sprite* StartLoopingTicker(NewsTicker& ticker, int32_t screenMode) {
  ticker.SetOnlineQuery(&LoopingTickerOnline);
  ticker.SetFixedCharacterWidth(10.0f);
  ticker.Initialize(screenMode);
  ticker.Start();
  for (int i = 0; i < NewsTicker::kFadeFrames + 2; ++i) ticker.Update();
  const LayoutNode* frame = ticker.CurrentNode();
  return frame != nullptr ? frame->GetSprite() : nullptr;
}

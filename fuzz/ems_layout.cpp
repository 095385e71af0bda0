// Reads arbitrary bytes as ".ems" layout data: the whole check at bind, then, for data that
// passes, every layout built, updated over a few frames (loops, clamps and every key mode),
// collected for drawing, cloned, looked up by name and shown as a number.
#include <cstddef>
#include <cstdint>

#include "graphics/2d/Layout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    SpriteManager::Instance().Start(nullptr);
    return true;
  }();
  (void)started;
  LayoutData layout;
  if (layout.Bind(data, static_cast<uint32_t>(size)) != kOk) return 0;
  SpriteManager& manager = SpriteManager::Instance();
  Layout* whole = CreateLayout(&layout, nullptr);
  for (int32_t i = 0; i < layout.ElementCount() && i < 16; ++i) {
    LayoutNode* node = CreateLayoutNode(&layout, i, nullptr);
    if (node == nullptr) continue;
    node->SetSpeedInt(7);
    for (int frame = 0; frame < 4; ++frame) {
      node->Update();
      node->AddFrameInt(-11);
    }
    node->Collect();
    manager.ClearDraw();
    LayoutNode* copy = node->Clone();
    LayoutSetNumber(node, 90817u, 2, 6, (i & 1) != 0);
    node->FindDescendant("a");
    if (copy != nullptr) copy->Release();
    node->Release();
  }
  for (int32_t s = 0; s < layout.SpriteCount() && s < 16; ++s) {
    Sprite* sprite = CreateSprite(&layout, s, nullptr);
    if (sprite == nullptr) continue;
    sprite->SetFrameFloat(1e9f);
    sprite->Update();
    sprite->SetSpeedInt(-3);
    sprite->Update();
    sprite->Release();
  }
  if (whole != nullptr) whole->Release();
  return 0;
}

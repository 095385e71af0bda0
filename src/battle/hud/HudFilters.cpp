/*
 * Two sprite filters for the battle HUD, kept as file-level instances that RegisterHudFilters
 * installs in the SpriteManager under their ids and UnregisterHudFilters removes. Each does its
 * work in Attach and leaves the draw hooks empty. GetHudFilter returns the same instances by id.
 */
#include "battle/hud/HudFilters.h"

#include <cmath>

#include "battle/BattleSystem.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteFilter.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"

namespace {

class TexelFitFilter final : public SpriteFilter {
 public:
  void Attach(Sprite& sprite) override {
    const TextureList* list = sprite.GetTextureList();
    if (list == nullptr) return;
    const Texture* texture = sprite.GetRenderState().texture;
    // A missing texture or a zero stored size counts as 1 texel.
    const float w = texture != nullptr && texture->storedWidth > 0 ? static_cast<float>(texture->storedWidth) : 1.0f;
    const float h = texture != nullptr && texture->storedHeight > 0 ? static_cast<float>(texture->storedHeight) : 1.0f;
    TextureValue uv;
    sprite.SampleTexture(&uv);
    const float du = std::fabs(uv.u1 - uv.u0);
    const float dv = std::fabs(uv.v1 - uv.v0);
    // A zero UV span would divide by zero, so the sprite is then left unchanged.
    if (du == 0.0f || dv == 0.0f) return;
    // Texels per UV unit: 256 texels sampled over u 0.25 to 0.75 give ex = 256 / 0.5 = 512.
    const float ex = w / du;
    const float ey = h / dv;
    SpriteVertex* quad = sprite.EditQuad();
    float cx = 0.0f, cy = 0.0f;
    for (int i = 0; i < 4; ++i) {
      cx += quad[i].x / 4.0f;
      cy += quad[i].y / 4.0f;
    }
    // Corners are scaled about their mean, which also becomes the sprite's screen position.
    sprite.SetScreenPosition(cx, cy);
    const float us[2] = {0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
      quad[i].x = cx + (quad[i].x - cx) * ex;
      quad[i].y = cy + (quad[i].y - cy) * ey;
      // Bit 0 of the corner index picks u and bit 1 picks v, so corners 0 to 3 get (0,0), (1,0),
      // (0,1) and (1,1).
      quad[i].u = us[i & 1];
      quad[i].v = us[i >> 1];
    }
  }
  void BeginDraw(const Sprite&, RenderCore&) override {}
  void EndDraw(const Sprite&, RenderCore&) override {}
};

class SystemSoundFilter final : public SpriteFilter {
 public:
  void Attach(Sprite& sprite) override {
    // The sound id comes from the sprite's first filter parameter.
    BattleSystem::Instance().PlaySystemSound(sprite.GetFilterParams().p1);
  }
  void BeginDraw(const Sprite&, RenderCore&) override {}
  void EndDraw(const Sprite&, RenderCore&) override {}
};

TexelFitFilter gTexelFit;
SystemSoundFilter gSystemSound;

}  // namespace

void RegisterHudFilters() {
  SpriteManager::Instance().SetFilter(kFilterTexelFit, &gTexelFit);
  SpriteManager::Instance().SetFilter(kFilterSystemSound, &gSystemSound);
}

void UnregisterHudFilters() {
  SpriteManager::Instance().SetFilter(kFilterTexelFit, nullptr);
  SpriteManager::Instance().SetFilter(kFilterSystemSound, nullptr);
}

SpriteFilter* GetHudFilter(int32_t id) {
  if (id == kFilterTexelFit) return &gTexelFit;
  if (id == kFilterSystemSound) return &gSystemSound;
  return nullptr;
}

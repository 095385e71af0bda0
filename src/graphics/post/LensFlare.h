#pragma once
// A chain of textured sprites on the line from the screen position of a light through the screen
// centre, drawn additively while the light lies inside the view. The stage owns one, gives it
// its texture pack, the light position and the element settings, and draws it from its lens
// flare hook.
#include <cstdint>

#include "core/Result.h"
#include "core/Vec4.h"

class Camera;
class RenderCore;
class TextureList;

struct LensFlareElement {
  int32_t texture;
  int32_t hidden;
  float scale;
  float position;  // 0 at the light, 1 at the screen centre, 2 mirrored
  float alpha;
};

class LensFlare {
 public:
  static constexpr int32_t kElementCount = 16;

  LensFlare();
  virtual void Delete();
  virtual ~LensFlare();
  LensFlare(const LensFlare&) = delete;
  LensFlare& operator=(const LensFlare&) = delete;

  // Every element back to its defaults: texture = its number, shown, scale 1, position 0,
  // alpha 1.
  void ResetElements();
  // A new list from an "#EMB" texture pack (kept in place by the caller); element textures the
  // pack does not hold become 0.
  Result SetTextures(const void* pack, uint32_t size);
  int32_t GetTextureCount() const;
  // Records the sprites into the core's current context.
  void Render(RenderCore& core, Camera& camera);

  int32_t enabled = 0;
  int32_t drawCount = 8;
  Vec4 lightPosition = {0, 0, 0, 1};
  LensFlareElement elements[kElementCount];

 private:
  void ReleaseTextures();
  TextureList* textures_ = nullptr;
};

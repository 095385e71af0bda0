#pragma once
// A sprite filter changes how one sprite is drawn: a special pixel-shader technique, extra
// textures, sampler states and shader constants around the sprite's quad. Filters are
// registered with the sprite manager under small ids; a sprite selects one with its filter track.
class RenderCore;
class Sprite;

class SpriteFilter {
 public:
  virtual ~SpriteFilter() = default;
  // At every evaluation of a sprite whose filter track selects this filter.
  virtual void Attach(Sprite& sprite) = 0;
  virtual void BeginDraw(const Sprite& sprite, RenderCore& core) = 0;
  virtual void EndDraw(const Sprite& sprite, RenderCore& core) = 0;
};

#pragma once
// Where a sprite shows on the screen, as its last update left it: the box of its quad, and the
// box of its ink, the texels of its texture region that are not clear, placed on the quad. Text
// pictures carry clear margins around their letters, so the ink box is what a player sees of
// them. A texture whose image bytes were not kept (rendered text) counts as ink wherever the quad
// shows texels inside the texture. Quads here are axis-aligned (no rotation).
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/resource/Texture.h"
#include "platform/image/DdsImage.h"

struct ScreenBox {
  float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;

  bool Empty() const { return right <= left || bottom <= top; }
  float CentreX() const { return (left + right) / 2.0f; }
  float CentreY() const { return (top + bottom) / 2.0f; }
  void Add(float x, float y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  void Add(const ScreenBox& other) {
    if (other.Empty()) return;
    Add(other.left, other.top);
    Add(other.right, other.bottom);
  }
  bool Overlaps(const ScreenBox& other) const {
    return !Empty() && !other.Empty() && left < other.right && other.left < right && top < other.bottom &&
           other.top < bottom;
  }
  bool Inside(const ScreenBox& other) const {
    return left >= other.left && right <= other.right && top >= other.top && bottom <= other.bottom;
  }
  std::string Describe() const {
    if (Empty()) return "nothing";
    return "(" + std::to_string(static_cast<int>(left)) + ", " + std::to_string(static_cast<int>(top)) + ")-(" +
           std::to_string(static_cast<int>(right)) + ", " + std::to_string(static_cast<int>(bottom)) + ")";
  }
};

inline ScreenBox SpriteQuadBox(const Sprite& sprite) {
  ScreenBox box;
  const SpriteVertex* quad = sprite.GetQuad();
  for (int i = 0; i < 4; ++i) box.Add(quad[i].x, quad[i].y);
  return box;
}

// The texels a sprite shows: the part of its texture region inside the texture, from (x0, y0),
// with each texel's alpha when the texture kept its image bytes (`known`), else none.
struct SpriteTexels {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  bool known = false;
  std::vector<uint8_t> alpha;  // row by row

  bool Ink(int x, int y, int threshold) const {
    return !known || alpha[static_cast<size_t>(y) * width + x] > threshold;
  }
};

// Quad vertices 0 (top-left) and 3 (bottom-right) carry the corners of the texture region.
inline SpriteTexels TexelsOf(const Sprite& sprite) {
  SpriteTexels texels;
  const Texture* texture = sprite.GetRenderState().texture;
  if (texture == nullptr) return texels;
  const SpriteVertex* v = sprite.GetQuad();
  const float w = static_cast<float>(texture->storedWidth), h = static_cast<float>(texture->storedHeight);
  const float u0 = v[0].u * w, u1 = v[3].u * w, t0 = v[0].v * h, t1 = v[3].v * h;
  texels.x0 = static_cast<int>(std::max(0.0f, std::min(u0, u1)));
  texels.y0 = static_cast<int>(std::max(0.0f, std::min(t0, t1)));
  texels.width = std::max(0, static_cast<int>(std::min(w, std::max(u0, u1))) - texels.x0);
  texels.height = std::max(0, static_cast<int>(std::min(h, std::max(t0, t1))) - texels.y0);
  platform::DdsImage image;
  texels.known = texture->source != nullptr &&
                 platform::ReadDdsImage(static_cast<const uint8_t*>(texture->source), texture->sourceSize, &image) ==
                     platform::kD3dOk &&
                 image.format == platform::kFmtA8R8G8B8;
  if (!texels.known) return texels;
  texels.alpha.resize(static_cast<size_t>(texels.width) * texels.height);
  for (int y = 0; y < texels.height; ++y) {
    for (int x = 0; x < texels.width; ++x) {
      const size_t at = (static_cast<size_t>(texels.y0 + y) * image.width + texels.x0 + x) * 4;
      texels.alpha[static_cast<size_t>(y) * texels.width + x] = image.pixels[at + 3];
    }
  }
  return texels;
}

// The ink of a sprite: each texel of its region whose alpha exceeds the threshold adds its square.
inline ScreenBox SpriteInkBox(const Sprite& sprite, int alphaThreshold = 24) {
  const ScreenBox quad = SpriteQuadBox(sprite);
  if (sprite.GetRenderState().texture == nullptr || quad.Empty()) return quad;
  const SpriteVertex* v = sprite.GetQuad();
  const Texture* texture = sprite.GetRenderState().texture;
  const float u0 = v[0].u * static_cast<float>(texture->storedWidth), u1 = v[3].u * static_cast<float>(texture->storedWidth);
  const float t0 = v[0].v * static_cast<float>(texture->storedHeight), t1 = v[3].v * static_cast<float>(texture->storedHeight);
  if (u1 == u0 || t1 == t0) return ScreenBox{};
  auto screenX = [&](float u) { return v[0].x + (u - u0) / (u1 - u0) * (v[3].x - v[0].x); };
  auto screenY = [&](float t) { return v[0].y + (t - t0) / (t1 - t0) * (v[3].y - v[0].y); };
  const SpriteTexels texels = TexelsOf(sprite);
  ScreenBox ink;
  for (int y = 0; y < texels.height; ++y) {
    for (int x = 0; x < texels.width; ++x) {
      if (!texels.Ink(x, y, alphaThreshold)) continue;
      const float tx = static_cast<float>(texels.x0 + x), ty = static_cast<float>(texels.y0 + y);
      ink.Add(screenX(tx), screenY(ty));
      ink.Add(screenX(tx + 1.0f), screenY(ty + 1.0f));
    }
  }
  return ink;
}

// The ink of a node's subtree: every sprite it would draw (hidden nodes and invisible sprites
// left out).
inline ScreenBox SubtreeInkBox(const LayoutNode* node) {
  ScreenBox box;
  if (node == nullptr) return box;
  const Sprite* sprite = node->GetSprite();
  if ((node->GetFlags() & kNodeHidden) == 0 && sprite != nullptr && sprite->IsVisible()) box.Add(SpriteInkBox(*sprite));
  for (const LayoutNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling()) {
    box.Add(SubtreeInkBox(child));
  }
  return box;
}

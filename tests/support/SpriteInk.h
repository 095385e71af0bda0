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

// Where a texel of a sprite's texture lands on the screen: its quad's corners (vertices 0 and 3)
// carry the corners of the texture region. Empty when the region has no width or height.
struct TexelPlacement {
  explicit TexelPlacement(const Sprite& sprite) {
    const Texture* texture = sprite.GetRenderState().texture;
    if (texture == nullptr) return;
    v0 = sprite.GetQuad()[0];
    v3 = sprite.GetQuad()[3];
    u0 = v0.u * static_cast<float>(texture->storedWidth);
    u1 = v3.u * static_cast<float>(texture->storedWidth);
    t0 = v0.v * static_cast<float>(texture->storedHeight);
    t1 = v3.v * static_cast<float>(texture->storedHeight);
  }
  bool Empty() const { return u1 == u0 || t1 == t0; }
  float ScreenX(float u) const { return v0.x + (u - u0) / (u1 - u0) * (v3.x - v0.x); }
  float ScreenY(float t) const { return v0.y + (t - t0) / (t1 - t0) * (v3.y - v0.y); }
  // The square of texel (tx, ty) of the texture.
  ScreenBox Square(int tx, int ty) const {
    ScreenBox box;
    box.Add(ScreenX(static_cast<float>(tx)), ScreenY(static_cast<float>(ty)));
    box.Add(ScreenX(static_cast<float>(tx) + 1.0f), ScreenY(static_cast<float>(ty) + 1.0f));
    return box;
  }

  SpriteVertex v0{}, v3{};
  float u0 = 0.0f, u1 = 0.0f, t0 = 0.0f, t1 = 0.0f;
};

// The ink of a sprite: each texel of its region whose alpha exceeds the threshold adds its square.
inline ScreenBox SpriteInkBox(const Sprite& sprite, int alphaThreshold = 24) {
  const ScreenBox quad = SpriteQuadBox(sprite);
  if (sprite.GetRenderState().texture == nullptr || quad.Empty()) return quad;
  const TexelPlacement place(sprite);
  if (place.Empty()) return ScreenBox{};
  const SpriteTexels texels = TexelsOf(sprite);
  ScreenBox ink;
  for (int y = 0; y < texels.height; ++y) {
    for (int x = 0; x < texels.width; ++x) {
      if (texels.Ink(x, y, alphaThreshold)) ink.Add(place.Square(texels.x0 + x, texels.y0 + y));
    }
  }
  return ink;
}

// The ink of a sprite's texture that keeps its image bytes, line by line from the top: one box
// for each run of texel rows with ink, the runs parted by rows without any. Empty for a sprite
// without such a texture.
inline std::vector<ScreenBox> SpriteInkLines(const Sprite& sprite, int alphaThreshold = 24) {
  std::vector<ScreenBox> lines;
  const TexelPlacement place(sprite);
  const SpriteTexels texels = TexelsOf(sprite);
  if (place.Empty() || !texels.known) return lines;
  bool inLine = false;
  for (int y = 0; y < texels.height; ++y) {
    ScreenBox row;
    for (int x = 0; x < texels.width; ++x) {
      if (texels.Ink(x, y, alphaThreshold)) row.Add(place.Square(texels.x0 + x, texels.y0 + y));
    }
    if (row.Empty()) {
      inLine = false;
      continue;
    }
    if (!inLine) lines.emplace_back();
    lines.back().Add(row);
    inLine = true;
  }
  return lines;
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

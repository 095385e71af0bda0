#pragma once
// The render core's view and model-draw parameters: what model drawing binds and culls with.
#include <cstdint>

#include "core/Mat44.h"
#include "graphics/render/FrustumParams.h"

class TextureList;
class MaterialLibrary;

// Bits of the draw flag word.
constexpr uint32_t kDrawBindTextures = 0x01;
constexpr uint32_t kDrawUseMaterials = 0x02;
constexpr uint32_t kDrawSortByDepth = 0x04;  // translucent materials key their runs by depth
constexpr uint32_t kDrawCullFrustum = 0x08;
constexpr uint32_t kDrawPreviousPalette = 0x20;
constexpr uint32_t kDrawRerecordStencil = 0x40;

struct DrawParams {
  uint32_t flags;
  TextureList* textureList;
  MaterialLibrary* materialLibrary;
  FrustumParams frustum;
  Mat44 cullView;
  uint32_t defaultTechnique;  // technique of draws without materials
  uint32_t reserved;

  // Flags 7, no texture list or library, the default lens (fov pi/4, aspect 16/9, near 0.1,
  // far 1000) with its extents and side-plane terms, identity culling view, technique 3.
  void InitDefault();
};

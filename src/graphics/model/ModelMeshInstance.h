#pragma once
// The per-instance state of one model mesh: the material index of every sub-part of every
// variant and part, -1 until materials are bound (and for names the library does not hold).
#include <cstdint>

#include "graphics/model/DrawnPart.h"

class MaterialLookup;
class RenderCore;
struct ModelMesh;

struct ModelMeshInstance {
  const ModelMesh* mesh = nullptr;
  int32_t* materials = nullptr;  // one per sub-part, in variant, part, sub-part order
  int32_t count = 0;

  void Init(const ModelMesh* source, int32_t* indices);
  // Looks up every sub-part's material name in the library; -1 when absent or without one.
  void BindMaterials(const MaterialLookup* library);
  // Draws the variant the current pose names for this mesh (nothing for a negative word),
  // with the skinning switch and world matrices of the pose (ModelInstanceDraw.cpp).
  void Draw(RenderCore& core, const PosePair& poses, int32_t meshIndex) const;
  // All indices back to -1.
  void Clear();
  // The material index of sub-part k of a part; -1 outside the mesh.
  int32_t MaterialOf(int32_t variant, int32_t part, int32_t subPart) const;
};

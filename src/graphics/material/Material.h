#pragma once
// What a mesh part is drawn with: a program of the ShaderLibrary, the binders that supply its
// constants and the render flags that decide blending, alpha test, culling, depth writing,
// texture filtering and the draw's place in the sorted frame. Around every draw the material
// records its states, chooses the sort key, applies its program and binders, and afterwards
// puts back what it changed (MaterialDrawStates.cpp).
#include <cstdint>

#include "core/Result.h"
#include "graphics/material/MaterialFormat.h"
#include "graphics/material/MaterialParams.h"
#include "graphics/material/ShaderParamBinderList.h"
#include "graphics/model/DrawnPart.h"
#include "graphics/render/RenderContext.h"

class RenderCore;
struct ModelSubPartRecord;

class Material {
 public:
  Material();
  // Releases the binders and the pool handle.
  virtual ~Material();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Stores the names and index, finds the program (0x80000001 and nothing changed when the
  // library has none of that name), copies its masks, builds the binders and takes a pool
  // handle.
  Result BindProgram(const char* materialName, const char* programName, int32_t index);
  // Applies a record's parameter records in order.
  void ApplyRecords(const MaterialRecord& record);
  // One parameter record: class 0 goes to the binders by parameter id, class 1 to the render
  // flags; unknown names, value types and classes change nothing.
  static void ApplyRecord(ShaderParamBinderList& binders, const MaterialParamRecord& record,
                          MaterialRenderFlags& flags);
  // Releases the binders and frees the pool handle.
  void Release();

  // Draw states (MaterialDrawStates.cpp). SetupRenderStates returns 1 when the part must be
  // drawn twice (two-sided).
  int32_t SetupRenderStates(RenderCore& core, const ModelSubPartRecord* subPart,
                            const DrawnPart* drawn, const PosePair* poses);
  void RestoreRenderStates(RenderCore& core);
  int32_t ChooseSortKey(const PosePair* poses, RenderCore& core, const ModelSubPartRecord* subPart,
                        const DrawnPart* drawn);
  void SaveSortKey(RenderCore& core);
  void RestoreSortKey(RenderCore& core);
  // Binds the program, then records every binder's constants.
  void Apply(RenderCore& core) const;

  ShaderParamBinderList binders;
  char name[kMaterialNameChars] = {};
  char programName[kMaterialNameChars] = {};
  uint32_t poolHandle = 0xFFFFFFFFu;
  int32_t programIndex = -1;
  int32_t materialIndex = 0;
  uint32_t masks[6] = {};
  MaterialRenderFlags renderFlags;
  SortKeyFields savedKey = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  int32_t keyChosen = 1;
  // States saved for the restore.
  uint32_t savedCullMode = 3;
  uint32_t savedAlphaTest = 0;
  uint32_t savedAlphaFunc = 7;
  uint32_t savedAlphaRef = 0;
  uint32_t savedZEnable = 1;
  uint32_t savedZWrite = 1;
  int32_t savedDepthRange = 0;
  uint32_t savedWriteMask0 = 15;
  uint32_t savedWriteMask1 = 15;
  // The target-1 mask the glare path saves: kept apart from the Shimmer and ZWriteMask saves so
  // that a material with several of them restores the mask it found.
  uint32_t savedGlareMask1 = 15;
};

// The depth of the last key a material chose, which AlphaSortMask materials reuse (1 at start).
uint32_t& LastChosenSortDepth();

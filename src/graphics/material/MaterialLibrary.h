#pragma once
// The materials of one model or effect: one MaterialSet per record of a bound "#EMM" block, found
// by material name. The default library holds one material per shader program and serves draws
// without materials of their own.
#include <cstdint>

#include "core/PtrArray.h"
#include "core/Result.h"
#include "graphics/material/MaterialFormat.h"
#include "graphics/material/MaterialLookup.h"
#include "graphics/model/PoseBuffer.h"

class Material;
class MaterialSet;

class MaterialLibrary : public MaterialLookup {
 public:
  // An empty library without a handle; null when memory runs out.
  static MaterialLibrary* Create();
  // The library of the program materials, rebuilt whenever the shader library is loaded.
  static MaterialLibrary& DefaultInstance();
  // Releases the default library and gives it one set per shader program, named after it.
  static void BuildProgramMaterials();

  MaterialLibrary() = default;
  virtual ~MaterialLibrary();
  MaterialLibrary(const MaterialLibrary&) = delete;
  MaterialLibrary& operator=(const MaterialLibrary&) = delete;

  // Binds an "#EMM" block of size bytes (kept in place while bound). A different block releases
  // the library first; a null block binds nothing (0). 0x80000000 for an unsupported header and
  // 0x80000002 for a block whose table or records lie outside it (the library stays empty);
  // otherwise every record gets a set and the last failing record's code is returned.
  Result Bind(const void* block, uint32_t size);
  // Deletes every set, frees the handle and the override blocks, forgets the block.
  void Release();
  // The index of the set whose current material is named so (case ignored, first match), or -1.
  int32_t FindMaterial(const char* name) const override;

  // Appends a set with one material of a program (the set stays without a current material when
  // the shader library has no such program); the result of the material's binding.
  Result AddProgramSet(const char* materialName, const char* programName);

  int32_t Count() const { return sets_.Count(); }
  MaterialSet* Set(int32_t index) const;
  // The current material of a set, null for an index outside the library.
  Material* MaterialAt(int32_t index) const;
  uint32_t Handle() const { return handle_; }
  MaterialOverrideBlock* OverrideBlocks() { return overrides_; }

 private:
  Result AppendSet(MaterialSet* set);

  PtrArray sets_;
  EmmView view_;
  const void* block_ = nullptr;
  uint32_t handle_ = 0xFFFFFFFFu;
  MaterialOverrideBlock* overrides_ = nullptr;
};

#pragma once
// One material slot of a model: the material drawn now and every material made for the slot.
#include <cstdint>

#include "core/PtrArray.h"
#include "core/Result.h"
#include "graphics/material/MaterialFormat.h"

class Material;

class MaterialSet {
 public:
  // An empty set with room for one material; null when memory runs out.
  static MaterialSet* Create();
  ~MaterialSet();

  // A material bound to the program, appended and made current; on failure nothing is added.
  Result AddMaterial(const char* materialName, const char* programName, int32_t index);
  // A material for a record: bound to the record's program with its parameter records applied,
  // or, when the library has no such program, a plain "White" material. Nothing when the set
  // already has a current material.
  Result AddFromRecord(const MaterialRecord& record, int32_t index);
  // Releases and deletes every material.
  void Clear();

  Material* current = nullptr;
  PtrArray materials;

 private:
  MaterialSet() = default;
  void Append(Material* material);
};

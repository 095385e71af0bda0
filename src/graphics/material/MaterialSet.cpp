/*
 * Manages the materials of one model slot. Each new Material is bound to a program, appended to
 * the pointer array and made current, and Clear deletes them all and resets current. AddFromRecord
 * acts only while nothing is current, so the first record fills the slot and later records are
 * ignored until Clear.
 */
#include "graphics/material/MaterialSet.h"

#include <cstring>

#include "graphics/material/Material.h"

MaterialSet* MaterialSet::Create() {
  MaterialSet* set = new MaterialSet;
  if (set != nullptr) set->materials.Reserve(1);
  return set;
}

MaterialSet::~MaterialSet() {
  Clear();
  materials.Free();
}

void MaterialSet::Append(Material* material) {
  // If the array cannot take the pointer, the material is deleted here and current keeps its old
  // value, yet the callers still return their own result.
  if (!materials.Append(material)) {
    delete material;
    return;
  }
  current = material;
}

Result MaterialSet::AddMaterial(const char* materialName, const char* programName, int32_t index) {
  Material* material = new Material;
  if (material == nullptr) return kErrOutOfMemory;
  const Result result = material->BindProgram(materialName, programName, index);
  if (result != kOk) {
    delete material;
    return result;
  }
  Append(material);
  return kOk;
}

Result MaterialSet::AddFromRecord(const MaterialRecord& record, int32_t index) {
  if (current != nullptr) return kOk;
  Material* material = new Material;
  if (material == nullptr) return kErrOutOfMemory;
  // The record names are fixed fields of kMaterialNameChars that may lack a terminator. Copying
  // them into zeroed buffers one char longer keeps the names terminated.
  char materialName[kMaterialNameChars + 1] = {};
  char programName[kMaterialNameChars + 1] = {};
  std::memcpy(materialName, record.name, kMaterialNameChars);
  std::memcpy(programName, record.program, kMaterialNameChars);
  Result result = material->BindProgram(materialName, programName, index);
  if (result == kOk) {
    material->ApplyRecords(record);
  } else {
    // The fallback binds "White" at index 0 and applies no records. The error from the first bind
    // is still returned, even though the fallback material is appended.
    const Result fallback = material->BindProgram(materialName, "White", 0);
    if (fallback != kOk) {
      delete material;
      return fallback;
    }
  }
  Append(material);
  return result;
}

void MaterialSet::Clear() {
  // The array holds untyped pointers, so each one is cast back to Material before it is deleted.
  for (int32_t i = 0; i < materials.Count(); ++i) delete static_cast<Material*>(materials.At(i));
  materials.Clear();
  current = nullptr;
}

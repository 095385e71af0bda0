/*
 * Keeps one mesh's per-instance material indices in an array the caller supplies. Init points at
 * the mesh and the array and sets every slot to -1, BindMaterials fills the slots by looking up
 * names, and MaterialOf reads one back after checking the variant, the part and the sub-part. A
 * part's materialSlot says where its sub-parts start in the array.
 */
#include "graphics/model/ModelMeshInstance.h"

#include <cstring>

#include "graphics/material/MaterialLookup.h"
#include "graphics/model/ModelData.h"

void ModelMeshInstance::Init(const ModelMesh* source, int32_t* indices) {
  mesh = source;
  materials = indices;
  count = source->subPartTotal;
  Clear();
}

void ModelMeshInstance::Clear() {
  for (int32_t i = 0; i < count; ++i) materials[i] = -1;
}

void ModelMeshInstance::BindMaterials(const MaterialLookup* library) {
  for (int32_t v = 0; v < mesh->variantCount; ++v) {
    const ModelMeshVariant& variant = mesh->variants[v];
    for (int32_t p = 0; p < variant.partCount; ++p) {
      const ModelMeshPart& part = variant.parts[p];
      for (int32_t k = 0; k < part.subPartCount; ++k) {
        // The name field need not end inside its 32 bytes.
        char name[kMaterialNameLength + 1] = {};
        // Copies exactly the field's bytes into a buffer one byte longer, so the last zero ends
        // the name.
        std::memcpy(name, part.subParts[k]->materialName, kMaterialNameLength);
        const int32_t index = library != nullptr ? library->FindMaterial(name) : -1;
        materials[part.materialSlot + k] = index < 0 ? -1 : index;
      }
    }
  }
}

int32_t ModelMeshInstance::MaterialOf(int32_t variant, int32_t part, int32_t subPart) const {
  if (variant < 0 || variant >= mesh->variantCount) return -1;
  const ModelMeshVariant& entry = mesh->variants[variant];
  if (part < 0 || part >= entry.partCount) return -1;
  const ModelMeshPart& meshPart = entry.parts[part];
  if (subPart < 0 || subPart >= meshPart.subPartCount) return -1;
  return materials[meshPart.materialSlot + subPart];
}

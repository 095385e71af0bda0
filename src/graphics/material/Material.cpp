/*
 * Binds a material to a program of the ShaderLibrary and fills its shader and render-flag
 * parameters from "#EMM" parameter records. BindProgram has to run first, because it builds the
 * binders that ApplyRecords writes into. Release undoes BindProgram and also runs from the
 * destructor.
 */
#include "graphics/material/Material.h"

#include <cstring>

#include "graphics/material/MaterialPool.h"
#include "graphics/shader/ShaderLibrary.h"

namespace {

// Zero-fills all 32 chars and copies at most 31, so the name stays terminated even when the source
// is 32 chars or longer; a null name leaves it empty.
void CopyName(char* out, const char* name) {
  std::memset(out, 0, kMaterialNameChars);
  if (name == nullptr) return;
  std::strncpy(out, name, kMaterialNameChars - 1);
}

}  // namespace

Material::Material() = default;

Material::~Material() { Release(); }

Result Material::BindProgram(const char* materialName, const char* program, int32_t index) {
  const ShaderLibrary& library = ShaderLibrary::Instance();
  const int32_t found = library.FindProgram(program);
  // Returning here, before any field is written, leaves a material whose program is not found
  // exactly as it was.
  if (found < 0) return kErrInvalid;
  CopyName(name, materialName);
  CopyName(programName, program);
  materialIndex = index;
  programIndex = found;
  // The masks are copied into the member first, and Build then reads that copy.
  std::memcpy(masks, library.At(found)->masks, sizeof masks);
  binders.Build(masks);
  // The pool handle is taken only after every other step has succeeded.
  poolHandle = MaterialPool::Instance().Take(this);
  return kOk;
}

void Material::ApplyRecords(const MaterialRecord& record) {
  const MaterialParamRecord* params = EmmView::Params(record);
  for (uint32_t i = 0; i < record.paramCount; ++i) ApplyRecord(binders, params[i], renderFlags);
}

void Material::ApplyRecord(ShaderParamBinderList& list, const MaterialParamRecord& record,
                           MaterialRenderFlags& flags) {
  // A record name may fill all 32 bytes with no terminator, so the extra zeroed byte ends the
  // string.
  char recordName[sizeof record.name + 1] = {};
  std::memcpy(recordName, record.name, sizeof record.name);
  if (record.paramClass == kParamClassShader) {
    const int32_t id = FindMaterialParam(recordName);
    if (id < 0) return;
    float value;
    if (record.valueType == kParamValueFloat) {
      // Reads the four stored bytes as they are, so no aligned float read is needed inside the
      // packed record.
      std::memcpy(&value, record.value, 4);
    } else if (record.valueType == kParamValueInt) {
      int32_t integer;
      std::memcpy(&integer, record.value, 4);
      // An integer record is converted to float, so a stored 3 is set as 3.0f.
      value = static_cast<float>(integer);
    } else {
      return;
    }
    list.SetParameter(1, id, &value);
  } else if (record.paramClass == kParamClassRenderFlag) {
    flags.Apply(FindRenderFlag(recordName), record.value);
  }
}

void Material::Release() {
  binders.Clear();
  MaterialPool::Instance().Free(poolHandle);
  // Resets to the same value an unbound material starts with.
  poolHandle = 0xFFFFFFFFu;
}

uint32_t& LastChosenSortDepth() {
  // Starts at 1, the same depth that alpha-blended draws get when the draw is not sorted by depth.
  static uint32_t depth = 1;
  return depth;
}

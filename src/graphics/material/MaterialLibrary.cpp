/*
 * Keeps a list of MaterialSets, one per record of a bound "#EMM" block, or one per shader program
 * for the default library. Bind opens the block through EmmView, appends the sets in table order,
 * then takes a pool handle and allocates the override blocks. Release deletes the sets, frees the
 * handle and the override blocks, and forgets the block. It runs before binding a different block
 * and before rebuilding the program materials.
 */
#include "graphics/material/MaterialLibrary.h"

#include "core/AlignedAlloc.h"
#include "core/AsciiText.h"
#include "graphics/material/Material.h"
#include "graphics/material/MaterialPool.h"
#include "graphics/material/MaterialSet.h"
#include "graphics/material/ShaderParamBinderPool.h"
#include "graphics/shader/ShaderLibrary.h"
#include "platform/system/ProgramEnding.h"

MaterialLibrary* MaterialLibrary::Create() { return new MaterialLibrary; }

MaterialLibrary& MaterialLibrary::DefaultInstance() {
  // The pools its materials free into at program exit must outlive it: built first, they are
  // destroyed after it.
  ShaderParamBinderPool::Instance();
  MaterialPool::Instance();
  MaterialLibraryPool::Instance();
  static MaterialLibrary library;
  return library;
}

void MaterialLibrary::BuildProgramMaterials() {
  MaterialLibrary& library = DefaultInstance();
  // Releasing first makes the rebuilt sets start at index 0. At least one slot is reserved even
  // when there are no programs.
  library.Release();
  const ShaderLibrary& programs = ShaderLibrary::Instance();
  library.sets_.Reserve(programs.Count() > 0 ? programs.Count() : 1);
  for (int32_t i = 0; i < programs.Count(); ++i) {
    MaterialSet* set = MaterialSet::Create();
    // The loop stops at the first failed creation or append, keeping the sets made so far.
    if (set == nullptr) break;
    const char* name = programs.At(i)->name;
    // Count() before the append is the index this set will have.
    set->AddMaterial(name, name, library.Count());
    if (library.AppendSet(set) != kOk) break;
  }
}

MaterialLibrary::~MaterialLibrary() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Release();
  sets_.Free();
}

Result MaterialLibrary::AddProgramSet(const char* materialName, const char* programName) {
  MaterialSet* set = MaterialSet::Create();
  if (set == nullptr) return kErrOutOfMemory;
  const Result bound = set->AddMaterial(materialName, programName, Count());
  const Result appended = AppendSet(set);
  // A failed append outranks the result of the material's binding.
  return appended != kOk ? appended : bound;
}

Result MaterialLibrary::AppendSet(MaterialSet* set) {
  if (sets_.Append(set)) return kOk;
  // A set that cannot be appended is deleted here, so after this call the caller never owns it.
  delete set;
  return kErrOutOfMemory;
}

Result MaterialLibrary::Bind(const void* block, uint32_t size) {
  if (block != block_) {
    Release();
    block_ = block;
  }
  // A null block releases any bound one and returns 0.
  if (block == nullptr) return kOk;
  const Result opened = view_.Open(block, size);
  if (opened != kOk) return opened;
  const uint32_t count = view_.Count();
  if (count > 0 && !sets_.Reserve(static_cast<int32_t>(count))) return kErrOutOfMemory;
  Result last = kOk;
  for (uint32_t i = 0; i < count; ++i) {
    MaterialSet* set = MaterialSet::Create();
    if (set == nullptr) return kErrOutOfMemory;
    // Record(i) cannot be null here, because Open verified every index below Count().
    const Result added = set->AddFromRecord(*view_.Record(i), Count());
    // A failing record does not stop the loop; its set is still appended, and the last failure is
    // returned.
    if (added != kOk) last = added;
    if (AppendSet(set) != kOk) return kErrOutOfMemory;
  }
  handle_ = MaterialLibraryPool::Instance().Take(this);
  if (count > 0) {
    overrides_ = static_cast<MaterialOverrideBlock*>(
        AllocAligned64(sizeof(MaterialOverrideBlock) * count));
  }
  return last;
}

void MaterialLibrary::Release() {
  // The sets are stored as untyped pointers, so each is cast back to MaterialSet before it is
  // deleted.
  for (int32_t i = 0; i < sets_.Count(); ++i) delete static_cast<MaterialSet*>(sets_.At(i));
  sets_.Free();
  MaterialLibraryPool::Instance().Free(handle_);
  handle_ = 0xFFFFFFFFu;
  block_ = nullptr;
  view_ = EmmView();
  FreeAligned64(overrides_);
  overrides_ = nullptr;
}

int32_t MaterialLibrary::FindMaterial(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < sets_.Count(); ++i) {
    const Material* material = MaterialAt(i);
    // Compares at most 32 chars, ignoring case; sets with no current material are skipped.
    if (material != nullptr && AsciiEqualNoCaseN(material->name, name, kMaterialNameChars)) {
      return i;
    }
  }
  return -1;
}

MaterialSet* MaterialLibrary::Set(int32_t index) const {
  if (index < 0 || index >= sets_.Count()) return nullptr;
  return static_cast<MaterialSet*>(sets_.At(index));
}

Material* MaterialLibrary::MaterialAt(int32_t index) const {
  const MaterialSet* set = Set(index);
  return set != nullptr ? set->current : nullptr;
}

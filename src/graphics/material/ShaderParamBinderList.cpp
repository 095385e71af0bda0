/*
 * Builds and drives a material's binder chains. Build reads the six mask words through kTables,
 * asks each table's factory for a binder per set bit, and appends it to the system or material
 * chain. Apply walks both chains, SetParameter and GetParameter walk only the material chain, and
 * Clear returns every binder to the pool. Binders are linked through their own next field, so a
 * binder can sit in only one chain.
 */
#include "graphics/material/ShaderParamBinderList.h"

#include "graphics/material/ShaderParamBinder.h"
#include "graphics/shader/ShaderParamNames.h"

namespace {

using Factory = ShaderParamBinder* (*)(int32_t);

struct MaskTable {
  uint32_t word;
  int32_t bits;
  Factory create;
  bool material;
};

// Bit b of a table is read from word word + b / 32, at bit b % 32; for example, bit 35 of a table
// starting at word 2 would be bit 3 of word 3. Tables run in order: matrix, then global, then VS
// material, then PS material.
const MaskTable kTables[] = {
    {0, kMatrixParamCount, CreateMatrixParamBinder, false},
    {1, kGlobalParamCount, CreateGlobalParamBinder, false},
    {2, kVsMaterialParamCount, CreateVsMaterialParamBinder, true},
    {4, kPsMaterialParamCount, CreatePsMaterialParamBinder, true},
};

void ReleaseChain(ShaderParamBinder* binder) {
  while (binder != nullptr) {
    // The next link is read before Release, because releasing frees the slot, which a later
    // allocation may reuse.
    ShaderParamBinder* next = binder->next;
    binder->Release();
    binder = next;
  }
}

}  // namespace

void ShaderParamBinderList::Append(ShaderParamBinder** head, ShaderParamBinder** tail,
                                   ShaderParamBinder* binder) {
  // A factory gives null when the pool is full or the bit is out of range; that bit then gets no
  // binder.
  if (binder == nullptr) return;
  // Clears any link left from the slot's earlier use, so the new tail ends the chain.
  binder->next = nullptr;
  if (*tail == nullptr) *head = binder;
  else (*tail)->next = binder;
  *tail = binder;
}

void ShaderParamBinderList::Build(const uint32_t masks[6]) {
  ShaderParamBinder* systemTail = nullptr;
  ShaderParamBinder* materialTail = nullptr;
  // Starts from the current tails, so a second Build appends after the existing binders instead of
  // replacing them.
  for (ShaderParamBinder* b = systemChain; b != nullptr; b = b->next) systemTail = b;
  for (ShaderParamBinder* b = materialChain; b != nullptr; b = b->next) materialTail = b;
  for (const MaskTable& table : kTables) {
    for (int32_t bit = 0; bit < table.bits; ++bit) {
      const uint32_t word = masks[table.word + static_cast<uint32_t>(bit / 32)];
      if (((word >> (bit % 32)) & 1) == 0) continue;
      if (table.material) Append(&materialChain, &materialTail, table.create(bit));
      else Append(&systemChain, &systemTail, table.create(bit));
    }
  }
}

void ShaderParamBinderList::Apply(RenderCore& core) const {
  for (ShaderParamBinder* b = systemChain; b != nullptr; b = b->next) b->Apply(core);
  for (ShaderParamBinder* b = materialChain; b != nullptr; b = b->next) b->Apply(core);
}

int32_t ShaderParamBinderList::SetParameter(int32_t count, int32_t id, const float* values) {
  int32_t result = 0;
  for (ShaderParamBinder* b = materialChain; b != nullptr; b = b->next) {
    // Every binder is called, not just up to the first match, so each binder that owns the id
    // receives the values.
    result = b->Set(id, values, count);
  }
  return result;
}

int32_t ShaderParamBinderList::GetParameter(int32_t count, int32_t id, float* out) const {
  for (ShaderParamBinder* b = materialChain; b != nullptr; b = b->next) {
    // Stops at the first binder that reports the id as its own.
    if (b->Get(id, out, count) != 0) return 1;
  }
  return 0;
}

void ShaderParamBinderList::Clear() {
  ReleaseChain(systemChain);
  ReleaseChain(materialChain);
  // The heads are reset because the binders they pointed to are now free pool slots.
  systemChain = nullptr;
  materialChain = nullptr;
}

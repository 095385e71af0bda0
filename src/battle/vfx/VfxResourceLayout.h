#pragma once
// How the resources of one source's effect tree are laid out: group by group, entry by entry,
// variant by variant, with the first entry of each group and the first record of each entry, so
// an id's group, entry and variant find their record index. Counts come from the resource bank.
#include <cstdint>

#include "battle/vfx/VfxEffectId.h"

class VfxResourceBank;

struct VfxResourceLayout {
  int32_t groupCount = 0;
  int32_t* entryStart = nullptr;    // per group: first entry index; groupCount + 1 values
  int32_t* variantStart = nullptr;  // per entry: first record index; entries + 1 values
  int32_t recordCount = 0;

  // Counts the tree of base (source and kind bits) in the bank's slot of index; false without
  // memory or without a tree.
  bool Build(VfxResourceBank& bank, VfxEffectId base, int32_t index);
  void Free();
  // The id of record r of base.
  VfxEffectId IdOf(VfxEffectId base, int32_t record) const;
  // The record index of an id, or -1.
  int32_t Find(VfxEffectId id) const;
};

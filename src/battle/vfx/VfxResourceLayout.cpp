/*
 * Numbers every variant of one source's effect tree in a single sequence, using entry counts asked
 * of the resource bank, and converts between effect ids and those record indices. Build fills two
 * prefix arrays in order: groups, then the entries of each group, then the variants of each entry.
 * Each array carries one closing value past its last element. Find and IdOf only read these
 * arrays, and Free releases both and zeroes the layout.
 */
#include "battle/vfx/VfxResourceLayout.h"

#include <new>

#include "battle/vfx/VfxResourceBank.h"

namespace {

constexpr int32_t kMaxCount = 256;

// Counts outside 1..256 add nothing. This includes the 0 that a failed lookup returns, so a broken
// branch is skipped instead of sized.
int32_t Clamped(int32_t n) { return n > 0 && n <= kMaxCount ? n : 0; }

}  // namespace

bool VfxResourceLayout::Build(VfxResourceBank& bank, VfxEffectId base, int32_t index) {
  // Rebuilding first drops any arrays from an earlier build.
  Free();
  const int32_t groups = bank.CountEntries(base, 1, index);
  if (groups <= 0 || groups > kMaxCount) return false;
  entryStart = new (std::nothrow) int32_t[groups + 1];
  if (entryStart == nullptr) return false;
  int32_t entries = 0;
  for (int32_t g = 0; g < groups; ++g) {
    entryStart[g] = entries;
    // The group goes into bits 16 and up of the id, and depth 2 counts that group's entries. For
    // example, group entry counts 3, 0, 2 give entryStart 0, 3, 3, 5.
    entries += Clamped(bank.CountEntries(base | static_cast<uint32_t>(g) << 16, 2, index));
  }
  entryStart[groups] = entries;
  groupCount = groups;
  variantStart = new (std::nothrow) int32_t[entries + 1];
  if (variantStart == nullptr) {
    Free();
    return false;
  }
  int32_t records = 0;
  for (int32_t g = 0; g < groups; ++g) {
    for (int32_t e = entryStart[g]; e < entryStart[g + 1]; ++e) {
      variantStart[e] = records;
      // The entry index within the group goes into bits 8..15, and depth 3 counts its variants.
      const VfxEffectId id = base | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(e - entryStart[g]) << 8;
      records += Clamped(bank.CountEntries(id, 3, index));
    }
  }
  variantStart[entries] = records;
  recordCount = records;
  return true;
}

void VfxResourceLayout::Free() {
  delete[] entryStart;
  delete[] variantStart;
  *this = VfxResourceLayout{};
}

VfxEffectId VfxResourceLayout::IdOf(VfxEffectId base, int32_t record) const {
  for (int32_t g = 0; g < groupCount; ++g) {
    for (int32_t e = entryStart[g]; e < entryStart[g + 1]; ++e) {
      if (record >= variantStart[e] && record < variantStart[e + 1]) {
        return base | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(e - entryStart[g]) << 8 |
               static_cast<uint32_t>(record - variantStart[e]);
      }
    }
  }
  // A record past the end falls back to base itself, which is the same id as record 0 of a
  // non-empty tree.
  return base;
}

int32_t VfxResourceLayout::Find(VfxEffectId id) const {
  const auto g = static_cast<int32_t>(VfxGroupOf(id));
  // An id whose group, entry or variant lies past the counted tree has no record.
  if (g >= groupCount) return -1;
  const int32_t e = entryStart[g] + static_cast<int32_t>(VfxEntryOf(id));
  if (e >= entryStart[g + 1]) return -1;
  const int32_t r = variantStart[e] + static_cast<int32_t>(VfxVariantOf(id));
  return r < variantStart[e + 1] && r < recordCount ? r : -1;
}

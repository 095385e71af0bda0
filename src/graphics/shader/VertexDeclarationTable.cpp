/*
 * Builds the 28 built-in vertex declarations from two compile-time tables and keeps the device
 * objects made from them in a singleton list. kRows names each row's elements through the Element
 * enum, and kKinds gives each element its device type, semantic and byte size. BuiltinTable turns
 * the rows into device element arrays with offsets and strides once. CreateBuiltin hands those
 * arrays to the renderer's device and appends one entry per declaration, Bind records an entry by
 * index, and Clear gives the device objects back.
 */
#include "graphics/shader/VertexDeclarationTable.h"

#include "graphics/resource/DeviceBuffers.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "platform/system/ProgramEnding.h"

namespace {

using platform::VertexElement;

// The elements a declaration can hold, with their type, semantic and size.
enum Element : uint8_t { P, N, T0, T1, C0, C1, TG, BI, BW, End };

struct ElementKind {
  uint8_t type;
  uint8_t usage;
  uint8_t usageIndex;
  uint16_t size;
};

// Indexed by Element, so its rows must stay in the enum's order from P to BW; End has no row and
// is never looked up.
constexpr ElementKind kKinds[] = {
    {platform::kDeclTypeFloat3, platform::kDeclUsagePosition, 0, 12},
    {platform::kDeclTypeFloat3, platform::kDeclUsageNormal, 0, 12},
    {platform::kDeclTypeFloat2, platform::kDeclUsageTexCoord, 0, 8},
    {platform::kDeclTypeFloat2, platform::kDeclUsageTexCoord, 1, 8},
    {platform::kDeclTypeColor, platform::kDeclUsageColor, 0, 4},
    {platform::kDeclTypeColor, platform::kDeclUsageColor, 1, 4},
    {platform::kDeclTypeFloat3, platform::kDeclUsageTangent, 0, 12},
    {platform::kDeclTypeUbyte4, platform::kDeclUsageBlendIndices, 0, 4},
    {platform::kDeclTypeFloat3, platform::kDeclUsageBlendWeight, 0, 12},
};

struct Row {
  uint32_t flags;
  Element elements[kMaxDeclarationElements];
};

// Flags do not identify a row: rows 3 and 4 both carry 0x045 (position, texture coordinate 0,
// colour 0) with the elements in different orders, so only the index tells them apart.
constexpr Row kRows[kBuiltinDeclarationCount] = {
    {0x001, {P, End}},
    {0x041, {P, C0, End}},
    {0x005, {P, T0, End}},
    {0x045, {P, T0, C0, End}},
    {0x045, {P, C0, T0, End}},
    {0x445, {P, T0, C0, C1, End}},
    {0x00D, {P, T0, T1, End}},
    {0x04D, {P, T0, T1, C0, End}},
    {0x003, {P, N, End}},
    {0x043, {P, N, C0, End}},
    {0x007, {P, N, T0, End}},
    {0x047, {P, N, T0, C0, End}},
    {0x00F, {P, N, T0, T1, End}},
    {0x04F, {P, N, T0, T1, C0, End}},
    {0x087, {P, N, T0, TG, End}},
    {0x0C7, {P, N, T0, TG, C0, End}},
    {0x08F, {P, N, T0, T1, TG, End}},
    {0x0CF, {P, N, T0, T1, TG, C0, End}},
    {0x201, {P, BI, BW, End}},
    {0x203, {P, N, BI, BW, End}},
    {0x241, {P, C0, BI, BW, End}},
    {0x207, {P, N, T0, BI, BW, End}},
    {0x247, {P, N, T0, C0, BI, BW, End}},
    {0x20F, {P, N, T0, T1, BI, BW, End}},
    {0x287, {P, N, T0, TG, BI, BW, End}},
    {0x2C7, {P, N, T0, TG, C0, BI, BW, End}},
    {0x28F, {P, N, T0, T1, TG, BI, BW, End}},
    {0x2CF, {P, N, T0, T1, TG, C0, BI, BW}},
};

// The device elements of every row, packed in order.
struct BuiltinTable {
  BuiltinDeclaration rows[kBuiltinDeclarationCount];
  BuiltinTable() {
    for (int32_t r = 0; r < kBuiltinDeclarationCount; ++r) {
      BuiltinDeclaration& out = rows[r];
      out.flags = kRows[r].flags;
      uint16_t offset = 0;
      int32_t count = 0;
      // The last row fills all eight slots with no End, so the bound stops it; the ninth slot of
      // the element array then takes the end marker.
      for (; count < kMaxDeclarationElements && kRows[r].elements[count] != End; ++count) {
        const ElementKind& kind = kKinds[kRows[r].elements[count]];
        out.elements[count] = VertexElement{0, offset, kind.type, platform::kDeclMethodDefault,
                                            kind.usage, kind.usageIndex};
        // Offsets are running sums of the sizes: for P, N, T0 the elements sit at 0, 12 and 24 and
        // the stride becomes 32; the full last row reaches 72.
        offset = static_cast<uint16_t>(offset + kind.size);
      }
      out.elements[count] = platform::kVertexElementEnd;
      out.stride = offset;
    }
  }
};

}  // namespace

// The table is built on the first call; index must lie in 0 to 27, as it is not checked.
const BuiltinDeclaration& BuiltinVertexDeclaration(int32_t index) {
  static const BuiltinTable table;
  return table.rows[index];
}

VertexDeclarationTable& VertexDeclarationTable::Instance() {
  static VertexDeclarationTable table;
  return table;
}

VertexDeclarationTable::VertexDeclarationTable() { entries_.Reserve(1); }

// The device may be gone at program exit: only the entries are freed.
VertexDeclarationTable::~VertexDeclarationTable() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  for (int32_t i = 0; i < entries_.Count(); ++i) {
    delete static_cast<VertexDeclarationEntry*>(entries_.At(i));
  }
}

const VertexDeclarationEntry* VertexDeclarationTable::At(int32_t index) const {
  if (index < 0 || index >= entries_.Count()) return nullptr;
  return static_cast<const VertexDeclarationEntry*>(entries_.At(index));
}

void VertexDeclarationTable::CreateBuiltin() {
  platform::Device* device = Renderer::Instance().device;
  if (device == nullptr) return;
  for (int32_t i = 0; i < kBuiltinDeclarationCount; ++i) {
    const BuiltinDeclaration& row = BuiltinVertexDeclaration(i);
    VertexDeclarationEntry* entry = new VertexDeclarationEntry();
    if (entry == nullptr) return;
    entry->flags = row.flags;
    // The row index, which equals the entry's position only in the first set appended.
    entry->index = i;
    // A failed call, a zero object or a full list all end the loop: whatever declaration was made
    // is released and the entry deleted, so no half-built entry stays behind.
    if (device->CreateVertexDeclaration(row.elements, &entry->declaration) < 0 ||
        entry->declaration == 0 || !entries_.Append(entry)) {
      ReleaseDeviceObject(&entry->declaration);
      delete entry;
      return;
    }
  }
}

void VertexDeclarationTable::Clear() {
  for (int32_t i = 0; i < entries_.Count(); ++i) {
    VertexDeclarationEntry* entry = static_cast<VertexDeclarationEntry*>(entries_.At(i));
    ReleaseDeviceObject(&entry->declaration);
    delete entry;
  }
  entries_.Clear();
  entries_.Reserve(1);
}

void VertexDeclarationTable::Bind(int32_t index, RenderCore& core) const {
  const VertexDeclarationEntry* entry = At(index);
  if (entry == nullptr) return;
  core.GetCurrentContext().Writer().SetVertexDeclaration(entry->declaration);
}

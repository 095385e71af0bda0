#pragma once
// The 28 built-in vertex declarations, referred to by index (1 for position and colour, 2 for
// position and one texture coordinate, ...); mesh data names its declaration by index. All
// elements are in stream 0, packed in the order of the table.
#include <cstdint>

#include "core/PtrArray.h"
#include "platform/video/Device.h"

class RenderCore;

// Vertex-format flags of a declaration.
constexpr uint32_t kVertexPosition = 0x001;
constexpr uint32_t kVertexNormal = 0x002;
constexpr uint32_t kVertexTexCoord0 = 0x004;
constexpr uint32_t kVertexTexCoord1 = 0x008;
constexpr uint32_t kVertexColor0 = 0x040;
constexpr uint32_t kVertexTangent = 0x080;
constexpr uint32_t kVertexSkinning = 0x200;  // blend indices and blend weights
constexpr uint32_t kVertexColor1 = 0x400;

constexpr int32_t kBuiltinDeclarationCount = 28;
constexpr int32_t kMaxDeclarationElements = 8;

struct VertexDeclarationEntry {
  platform::ObjectId declaration = 0;
  uint32_t flags = 0;
  int32_t index = 0;
};

// One row of the built-in table: flags, stride and the device elements (ending with the end
// marker).
struct BuiltinDeclaration {
  uint32_t flags;
  uint32_t stride;
  platform::VertexElement elements[kMaxDeclarationElements + 1];
};
const BuiltinDeclaration& BuiltinVertexDeclaration(int32_t index);

class VertexDeclarationTable {
 public:
  // Built on first use, empty with room for one.
  static VertexDeclarationTable& Instance();

  VertexDeclarationTable();
  ~VertexDeclarationTable();
  VertexDeclarationTable(const VertexDeclarationTable&) = delete;
  VertexDeclarationTable& operator=(const VertexDeclarationTable&) = delete;

  // Appends the 28 declarations in table order; stops at the first the device refuses (earlier
  // ones stay). Each call appends; indices 0-27 always denote the first set.
  void CreateBuiltin();
  // Releases every declaration and entry; room for one remains.
  void Clear();
  // Records set-vertex-declaration with the declaration of index; an index the table does not
  // hold records nothing.
  void Bind(int32_t index, RenderCore& core) const;

  int32_t Count() const { return entries_.Count(); }
  const VertexDeclarationEntry* At(int32_t index) const;

 private:
  PtrArray entries_;
};

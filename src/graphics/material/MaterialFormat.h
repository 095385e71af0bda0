#pragma once
// The "#EMM" material set: a header, a table of record offsets and the material records, each a
// name, a program name and its parameter records. Every record is read in place; the block must
// stay in memory while a library is bound to it.
#include <cstdint>

#include "core/Result.h"

constexpr char kEmmMagic[4] = {'#', 'E', 'M', 'M'};
constexpr uint16_t kEmmByteOrder = 0xFFFE;
constexpr uint16_t kEmmShortHeader = 12;
constexpr uint32_t kMaterialNameChars = 32;

#pragma pack(push, 1)
struct EmmHeader {
  char magic[4];
  uint16_t byteOrder;
  uint16_t headerSize;
  uint16_t version;  // must be 0 unless the header is the short one
  uint16_t unused;
  uint32_t tableOffset;  // read only when the header is not the short one
};
static_assert(sizeof(EmmHeader) == 16);

struct EmmTableHeader {
  uint16_t count;
  uint16_t unused;
  // count u32 offsets of MaterialRecords follow, each from the start of the table
};
static_assert(sizeof(EmmTableHeader) == 4);

// Value types and classes of a parameter record.
constexpr uint16_t kParamValueFloat = 0;
constexpr uint16_t kParamValueInt = 1;
constexpr uint16_t kParamClassShader = 0;
constexpr uint16_t kParamClassRenderFlag = 1;

struct MaterialParamRecord {
  char name[32];
  uint16_t valueType;
  uint16_t paramClass;
  uint8_t value[4];  // f32 or i32 by the type, as stored
};
static_assert(sizeof(MaterialParamRecord) == 40);
static_assert(__builtin_offsetof(MaterialParamRecord, valueType) == 32);
static_assert(__builtin_offsetof(MaterialParamRecord, value) == 36);

struct MaterialRecord {
  char name[kMaterialNameChars];
  char program[kMaterialNameChars];
  uint16_t paramCount;
  uint16_t unused;
  // paramCount MaterialParamRecords follow
};
static_assert(sizeof(MaterialRecord) == 68);
#pragma pack(pop)

// A checked view of one "#EMM" block: Open locates the table and verifies that every record and
// its parameter records lie inside the block.
class EmmView {
 public:
  // 0; 0x80000000 for a header of another size whose version is not 0; 0x80000002 for a block
  // too short, a wrong magic or byte order, or a table or record outside the block.
  Result Open(const void* block, uint32_t size);
  uint32_t Count() const { return count_; }
  // The record at an index of the table, null outside it.
  const MaterialRecord* Record(uint32_t index) const;
  static const MaterialParamRecord* Params(const MaterialRecord& record) {
    return reinterpret_cast<const MaterialParamRecord*>(&record + 1);
  }

 private:
  const uint8_t* block_ = nullptr;
  const uint8_t* table_ = nullptr;
  uint32_t count_ = 0;
};

#pragma once
// What the bus scan learns of one node: identification, revisions and the feature list, kept in
// slots indexed by the JVS function code.
#include <cstddef>
#include <cstdint>

constexpr int kJvsFeatureSlots = 32;
constexpr uint8_t kJvsFeatureSwitchInput = 1;
constexpr uint8_t kJvsFeatureCoinInput = 2;
constexpr uint8_t kJvsFeatureGeneralInput = 7;
constexpr uint8_t kJvsFeatureGeneralOutput = 18;

#pragma pack(push, 1)
struct JvsFeature {
  uint8_t code;  // 0: absent
  uint8_t parameter1;
  uint8_t parameter2;
  uint8_t parameter3;
};

struct JvsNodeInfo {
  char identification[256];  // NUL-terminated reply of command 0x10
  uint8_t commandRevision;   // 0x11
  uint8_t jvsRevision;       // 0x12
  uint8_t commVersion;       // 0x13
  JvsFeature features[kJvsFeatureSlots];  // 0x14, slot c holds function code c

  bool HasFeature(uint8_t code) const { return code < kJvsFeatureSlots && features[code].code == code; }
};
#pragma pack(pop)

static_assert(sizeof(JvsFeature) == 4);
static_assert(sizeof(JvsNodeInfo) == 387);
static_assert(offsetof(JvsNodeInfo, commandRevision) == 256);
static_assert(offsetof(JvsNodeInfo, commVersion) == 258);
static_assert(offsetof(JvsNodeInfo, features) == 259);

#pragma once
// Sample effect banks: the common set (hit sparks of three strengths, a screen flash, a
// super-move aura, a guard flash, a landing dust ring, a knock-out flash), one bank per stage code
// (ground dust) and one per character (an aura, and a light bank for most of them), each as an
// ".emz" tree, a "#BVS" effect table and a ".light.emb".
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/BtrWriter.h"
#include "tools/datagen/EmeWriter.h"

namespace datagen {

// One parameter record of an effect definition.
struct VfxRecordSpec {
  uint32_t flags = 0;
  int32_t lightIndex = 0;
  int32_t loopIndex = 0;
  int32_t bindingKind = 0;
  std::vector<std::vector<float>> keys;  // 8 floats per key (16 for binding kind 4)
  struct Timed {
    float time;
    int32_t value;
    int32_t kind;
  };
  std::vector<Timed> events;
};

struct VfxDefinitionSpec {
  std::string name;
  uint32_t id = 0;
  std::vector<VfxRecordSpec> records;
};

// Members and events name a definition by its index in the table.
struct VfxMemberSpec {
  int32_t definition = 0;
  int32_t record = 0;
  float probability = 1.0f;
  int32_t node = -1;
};

struct VfxGroupSpec {
  std::string name;
  uint16_t number = 0;
  uint16_t queuedValue = 0;
  std::vector<VfxMemberSpec> members;
};

struct VfxEventSpec {
  int32_t definition = 0;  // -1: an event that ends the list
  int32_t record = 0;
  int32_t node = -1;
  float probability = 1.0f;
};

struct VfxEventListSpec {
  std::string name;
  uint16_t number = 0;
  uint16_t repeat = 1;
  std::vector<VfxEventSpec> events;
};

struct VfxTableSpec {
  std::vector<VfxEventListSpec> lists;
  std::vector<VfxGroupSpec> groups;
  std::vector<VfxDefinitionSpec> definitions;
};

Bytes WriteBvs(const VfxTableSpec& spec);

// A model effect node: texture pack, "#EMO", "#EMM" and a scaling "#EMA" of `frames` frames.
// The glow starts in the `hot` colour and settles into `color` over the first quarter of its
// life (pass the same colour twice for an effect without a hot start).
Bytes VfxModelNode(const std::string& name, int shape, uint32_t color, uint32_t hot, int frames);
// Shapes of VfxModelNode.
constexpr int kVfxShapeStar = 0;
constexpr int kVfxShapeRing = 1;
constexpr int kVfxShapeDisc = 2;

// Sample particle effects: hit sparks of strength 0-2, guard sparks, a dust ring, the super
// move's burst and the sparkles behind a super move's freeze; and an emitter node of one.
EmeSpec HitSparkParticles(int strength);
EmeSpec GuardSparkParticles();
EmeSpec DustParticles();
EmeSpec SuperBurstParticles();
EmeSpec ScreenSparkleParticles();
Bytes VfxEmitterNode(const std::string& name, const EmeSpec& spec);
// A streak following body point `point` (drifting away from `from`), and a trail node of items.
BtrItemSpec StrikeStreak(int16_t point, int16_t from);
Bytes VfxTrailNode(const std::string& name, const std::vector<BtrItemSpec>& items);

// The uncompressed trees and tables of the sample banks.
Bytes CommonVfxTree();
VfxTableSpec CommonVfxTable();
Bytes StageVfxTree();
VfxTableSpec StageVfxTable();
Bytes CharacterVfxTree(int character);
VfxTableSpec CharacterVfxTable(int character);
Bytes VfxLightBank();

void BuildVfxContent(DataTree& tree);

}  // namespace datagen

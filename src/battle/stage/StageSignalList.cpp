/*
 * Records battle events as stage signals and answers queries over them. StageRecordBattleEvent
 * turns events 2 to 11 into records in a fixed list of 32, taking kind and reach from a table
 * indexed by event and the position from the object. The list hands out records in order until
 * Clear resets its count. Queries scan in insertion order and compare positions in the XZ plane
 * only, so height never matters.
 */
#include "battle/stage/StageSignalList.h"

#include <strings.h>

#include "battle/chara/BattleObject.h"
#include "core/ByteOrder.h"

namespace {

float SquaredDistanceXZ(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

struct SignalName {
  const char* name;
  int32_t kind;
};
// The table lists the large bound before the small one.
constexpr SignalName kSignalNames[] = {
    {"JUMP", kSignalJump},         {"LANDING", kSignalLanding}, {"DAMAGE", kSignalDamage},
    {"BLOW", kSignalBlow},         {"BOUND_L", kSignalBoundLarge}, {"BOUND_S", kSignalBoundSmall},
    {"TORNADO", kSignalTornado},   {"FLARE", kSignalFlare},     {"SC", kSignalSuperCombo},
    {"UC", kSignalUltraCombo},
};

// Where the object stands: a character's body point 0, an effect object's position, else 0.
Vec4 PositionByKind(BattleObject* object) {
  switch (object->GetKind()) {
    case 0:
      return *object->GetPointPosition(0);
    case 1:
    case 2:
      return *object->GetPosition();
    default:
      return Vec4{0, 0, 0, 0};
  }
}

struct EventRule {
  int32_t kind;
  float radius;
  float radiusSquared;
};
// Events 2..11; event 11 (the ultra move) records UC, so reactions and scripts that name it see it.
constexpr EventRule kEventRules[10] = {
    {kSignalJump, 0.3f, 0.09f},       {kSignalLanding, 0.2f, 0.04f}, {kSignalDamage, 1.0f, 1.0f},
    {kSignalBlow, 1.5f, 2.25f},       {kSignalBoundSmall, 2.0f, 4.0f}, {kSignalBoundLarge, 4.0f, 16.0f},
    {kSignalTornado, 3.5f, 12.25f},   {kSignalFlare, 3.0f, 9.0f},    {kSignalSuperCombo, -1.0f, 1.0f},
    {kSignalUltraCombo, -1.0f, 1.0f},
};

Vec4 EventPosition(uint32_t event, const void* data, BattleObject* object) {
  Vec4 p;
  // Events 2, 3, 10 and 11 drop the height so the record lies on the ground; 4 and 5 take body
  // point 0 whatever the object's kind; 6 to 9 go by kind.
  switch (event) {
    case 2:
      p = PositionByKind(object);
      p.y = 0;
      return p;
    case 3: {
      // Event 3's data, when given, holds a little-endian 32-bit body point index that
      // GetSidedPartIndex maps for the object; null data or a negative index falls back to the
      // object's own position.
      const int32_t point = data != nullptr ? static_cast<int32_t>(ReadLe32(static_cast<const uint8_t*>(data))) : -1;
      p = point >= 0 ? *object->GetPointPosition(object->GetSidedPartIndex(point)) : *object->GetPosition();
      p.y = 0;
      return p;
    }
    case 4:
    case 5:
      return *object->GetPointPosition(0);
    case 10:
    case 11:
      p = *object->GetPosition();
      p.y = 0;
      return p;
    default:
      return PositionByKind(object);
  }
}

}  // namespace

StageSignal* StageSignalList::Add() {
  // Clear only zeroes the count, so a reused record still holds old values and every field is
  // reset here; a full list returns null and the caller drops the event.
  if (count_ >= kCapacity) return nullptr;
  StageSignal* s = &records_[count_++];
  s->position = Vec4{0, 0, 0, 0};
  s->kind = kSignalNone;
  s->parameter = 0;
  s->radius = 0;
  s->radiusSquared = 0;
  return s;
}

const StageSignal* StageSignalList::At(int32_t index) const {
  return index >= 0 && index < count_ ? &records_[index] : nullptr;
}

int32_t StageSignalList::AnyNear(int32_t kind, const Vec4& p, float radius) const {
  for (int32_t i = 0; i < count_; ++i) {
    const StageSignal& s = records_[i];
    if (s.kind != kind) continue;
    // Uses the caller's radius, not the record's: p at (1, y, 1) and a record at the origin are 2
    // apart squared, so radius 1.5 (2.25) matches and radius 1 does not.
    if (radius < 0 || SquaredDistanceXZ(p, s.position) <= radius * radius) return 1;
  }
  return 0;
}

int32_t StageSignalList::BestParameter(const Vec4& p, int32_t kind) const {
  int32_t best = -1;
  for (int32_t i = 0; i < count_; ++i) {
    const StageSignal& s = records_[i];
    if (s.kind != kind) continue;
    // Each record reaches by its own radiusSquared; SC and UC records carry radius -1, so they
    // reach every point.
    if (s.radius < 0 || s.radiusSquared >= SquaredDistanceXZ(p, s.position)) {
      if (s.parameter > best) best = s.parameter;
    }
  }
  return best;
}

int32_t StageSignalList::Search(int32_t kind, int32_t start) const {
  if (kind < 0) return -1;
  for (int32_t i = start < 0 ? 0 : start; i < count_; ++i) {
    if (records_[i].kind == kind) return i;
  }
  return -1;
}

int32_t StageSignalKindFromName(const char* name) {
  if (name == nullptr) return -1;
  for (const SignalName& entry : kSignalNames) {
    if (strcasecmp(entry.name, name) == 0) return entry.kind;
  }
  return -1;
}

void StageRecordBattleEvent(StageSignalList* list, uint32_t event, const void* data, BattleObject* object) {
  if (list == nullptr || object == nullptr || event < 2 || event > 11) return;
  StageSignal* s = list->Add();
  if (s == nullptr) return;
  const EventRule& rule = kEventRules[event - 2];
  s->kind = rule.kind;
  s->radius = rule.radius;
  s->radiusSquared = rule.radiusSquared;
  s->position = EventPosition(event, data, object);
}

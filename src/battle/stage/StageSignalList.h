#pragma once
// Battle signals: short-lived records of where something happened in the fight (jumps,
// landings, damage, blows, knock-downs, special moves). Characters and effect objects add them
// through the stage's event hook; stage objects and scripts test them during the stage update,
// and the stage clears the list at the end of that update.
#include <cstdint>

#include "core/Vec4.h"

enum StageSignalKind : int32_t {
  kSignalNone = -1,
  kSignalJump = 2,
  kSignalLanding = 3,
  kSignalDamage = 4,
  kSignalBlow = 5,
  kSignalBoundSmall = 6,
  kSignalBoundLarge = 7,
  kSignalTornado = 8,
  kSignalFlare = 9,
  kSignalSuperCombo = 10,
  kSignalUltraCombo = 11,
};

struct StageSignal {
  Vec4 position;
  int32_t kind;
  int32_t parameter;
  float radius;         // negative: reaches any distance
  float radiusSquared;
};

class StageSignalList {
 public:
  static constexpr int32_t kCapacity = 32;

  StageSignalList() { Clear(); }
  virtual ~StageSignalList() = default;

  // The next record, reset (position 0, kind -1, parameter 0, radius 0), or null when all 32
  // are in use.
  StageSignal* Add();
  void Clear() { count_ = 0; }
  int32_t Count() const { return count_; }
  const StageSignal* At(int32_t index) const;

  // 1 when a record of the kind exists and radius < 0, or lies within radius of p in XZ.
  int32_t AnyNear(int32_t kind, const Vec4& p, float radius) const;
  // The highest parameter among records of the kind that reach p by their own radius; -1 none.
  int32_t BestParameter(const Vec4& p, int32_t kind) const;
  // First record of the kind at or after start (negative start = 0), -1 when none.
  int32_t Search(int32_t kind, int32_t start) const;

 private:
  StageSignal records_[kCapacity];
  int32_t count_ = 0;
};

// Kind by name without regard to case ("JUMP", "LANDING", "DAMAGE", "BLOW", "BOUND_L",
// "BOUND_S", "TORNADO", "FLARE", "SC", "UC"); -1 for null or another name.
int32_t StageSignalKindFromName(const char* name);

class BattleObject;
// The stage's handling of battle event 0..12 from an object: events 2-11 add a signal, the
// others nothing. Null list or object adds nothing.
void StageRecordBattleEvent(StageSignalList* list, uint32_t event, const void* data, BattleObject* object);

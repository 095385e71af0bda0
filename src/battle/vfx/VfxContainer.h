#pragma once
// A container of running effects of one kind: a fixed pool of instances taken round-robin, a
// live list in spawn order, the stop operations and the per-frame update and draw loops. Each
// kind (model, emitter, trail) adds its resources, its spawn and its instance type.
#include <cstdint>

#include "battle/vfx/VfxEffectId.h"

class Camera;
class VfxEffect;
struct BattleSetup;
struct VfxParamRecord;
struct VfxSpawnParams;

// Kind arguments of Load, Unload and the resource accessors: like the source of an id.
constexpr int32_t kVfxTablesCommon = 0;
constexpr int32_t kVfxTablesStage = 1;
constexpr int32_t kVfxTablesPlayer = 2;
constexpr int32_t kVfxTablesAll = 3;
constexpr int32_t kVfxDefaultPoolSize = 64;

class VfxContainer {
 public:
  virtual ~VfxContainer() = default;

  virtual int32_t Load(const BattleSetup* setup, int32_t kind, int32_t a, int32_t poolSize) = 0;
  virtual void Unload(int32_t kind, int32_t a) = 0;
  virtual void Start(const BattleSetup* setup, int32_t kind, int32_t a);
  virtual int32_t GetKind() const = 0;
  virtual int32_t GetResourceCount(int32_t kind, int32_t a) const = 0;
  virtual int32_t GetResourceId(int32_t i, int32_t kind, int32_t a) const = 0;
  virtual void StopBound(const void* object, int32_t node);
  virtual void StopPlayerEffects(int32_t player, int32_t node);
  virtual void Stop();
  virtual void Update(Camera* camera);
  virtual void Draw(Camera* camera);
  virtual int32_t Spawn(VfxEffectId id, const VfxSpawnParams* params, const VfxParamRecord* record,
                        Camera* camera) = 0;
  virtual void EndHandle(int32_t handle, int32_t mode);
  virtual void StopEffect(VfxEffectId id, int32_t player, int32_t mode);

  int32_t PoolSize() const { return poolSize_; }
  int32_t LiveCount() const;
  VfxEffect* FirstLive() const { return head_; }
  // The slot of a handle of this container's kind, or -1.
  int32_t SlotOfHandle(int32_t handle) const;
  int32_t Cursor() const { return cursor_; }

  // The setup parts the containers read: the stage id and each player's character.
  int32_t stageId = 0;
  int32_t playerCount = 0;
  int32_t characterIds[2] = {-1, -1};

 protected:
  // The pool slot i (0 <= i < PoolSize()).
  virtual VfxEffect* Slot(int32_t i) const = 0;
  // Copies the setup parts a kind argument names.
  void CopySetup(const BattleSetup* setup, int32_t kind, int32_t a);
  // Admission of a spawn: the bound object the record's flags need, the unique rule and a free
  // slot after the cursor; -1 when refused.
  int32_t Admit(VfxEffectId id, const VfxSpawnParams& params, const VfxParamRecord& record);
  void Append(VfxEffect* effect);
  void Unlink(VfxEffect* effect);
  // End events, unlink, end with mode.
  void Finish(VfxEffect* effect, int32_t mode);

  int32_t poolSize_ = 0;
  int32_t cursor_ = -1;
  VfxEffect* head_ = nullptr;
  VfxEffect* tail_ = nullptr;
};

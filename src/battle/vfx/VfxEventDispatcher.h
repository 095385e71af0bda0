#pragma once
// Plays event lists and effect groups of the effect tables and routes every spawn to the
// container of its kind; runs the six system effects. Every probability test draws one number
// from the battle's random sequence, one per event or member in table order.
#include <cstdint>

#include "battle/vfx/VfxBvsFormat.h"
#include "battle/vfx/VfxEffectId.h"

class BattleEntity;
class Camera;
class VfxContainer;
struct VfxSpawnParams;

// The argument record handed with an event list (the payload of the script command).
struct VfxEventArgument {
  int32_t kind;  // 0 none, 1 node = a, 2 extra = a, 3 offset (a, b, c) / 1000, 4 special flag
  int32_t a, b, c;
};

class VfxEventDispatcher {
 public:
  static VfxEventDispatcher& Instance();

  // The manager's three containers (model, emitter, trail), or null when no battle is loaded.
  void SetContainers(VfxContainer* const* containers) { containers_ = containers; }
  VfxContainer* Container(uint32_t kind) const;

  void PlayEventList(const BvsEventList* list, BattleEntity* object, const VfxEventArgument* argument,
                     Camera* camera);
  void PlayEffectGroup(const BvsGroup* group, const VfxSpawnParams* params, Camera* camera);
  // The container's handle, or -1 (system effects run and answer -1).
  int32_t Spawn(VfxEffectId id, const VfxSpawnParams* params, const VfxParamRecord* record,
                Camera* camera);
  // Fills params for an event of an object; false when the event cannot be placed.
  bool AttachTransform(BattleEntity* object, VfxSpawnParams* params, const BvsEvent* event,
                       const VfxEventArgument* argument);

 private:
  VfxEventDispatcher() = default;
  void RunSystemEffect(int32_t n, const VfxSpawnParams& params, Camera* camera);
  void StartScreenEffect(const VfxSpawnParams& params, Camera* camera);
  void StopScreenEffect();
  void StartOwnerEffect(const VfxSpawnParams& params, Camera* camera);

  VfxContainer* const* containers_ = nullptr;
};

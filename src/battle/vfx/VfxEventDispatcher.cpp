/*
 * Routes effect requests to the effect containers and turns BVS script data into spawns. Spawn
 * sends each id to the container of its kind and runs system ids as built-in actions.
 * PlayEventList and PlayEffectGroup walk an event list or a group and skip members by a random
 * roll. For each remaining member they look up the definition and parameter record, fill a
 * VfxSpawnParams with position, facing, node and bound object, and spawn it. The screen and owner
 * effects fetch their definitions from the bank's BVS tables and spawn through the model and
 * emitter containers. The screen emitter is bound to the screen model instance spawned just before
 * it.
 */
#include "battle/vfx/VfxEventDispatcher.h"

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/VfxBvsTable.h"
#include "battle/vfx/VfxContainer.h"
#include "battle/vfx/VfxEffect.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxManager.h"
#include "battle/vfx/VfxModelContainer.h"
#include "battle/vfx/VfxModelEffect.h"
#include "battle/vfx/VfxResourceBank.h"
#include "battle/vfx/VfxSpawnParams.h"
#include "core/Random.h"
#include "graphics/view/Camera.h"

namespace {

// Values of BattleEntity::GetKind compared below: characters, effect objects and model effects.
constexpr int32_t kKindCharacter = 0;
constexpr int32_t kKindEffectObject = 1;
constexpr int32_t kKindModelEffect = 2;
// Nodes from 0 up to this bound take a body point offset; other nodes keep the position as given.
constexpr int32_t kBodyPointCount = 32;
constexpr int32_t kCharacterWithOwnScreenEffect = 17;

// The roll against a member's probability. Without a random generator it is 0, which passes any
// probability of 0 or more.
float Draw() {
  Random* random = VfxLinks().random();
  return random != nullptr ? random->NextFloat() : 0.0f;
}

// The model instance an effect object carries, or null.
VfxModelEffect* InstanceOfObject(BattleEntity* object) {
  VfxContainer* models = VfxEventDispatcher::Instance().Container(kVfxKindModel);
  if (models == nullptr) return nullptr;
  return static_cast<VfxModelContainer*>(models)->GetInstance(VfxLinks().modelEffectHandle(object));
}

}  // namespace

VfxEventDispatcher& VfxEventDispatcher::Instance() {
  // Function-local static, built on first use and shared by every caller.
  static VfxEventDispatcher dispatcher;
  return dispatcher;
}

VfxContainer* VfxEventDispatcher::Container(uint32_t kind) const {
  // Kinds past kVfxKindTrail, or a dispatcher without a container array, give null.
  return containers_ != nullptr && kind <= kVfxKindTrail ? containers_[kind] : nullptr;
}

int32_t VfxEventDispatcher::Spawn(VfxEffectId id, const VfxSpawnParams* params,
                                  const VfxParamRecord* record, Camera* camera) {
  if (containers_ == nullptr || id == kVfxNoEffect || params == nullptr) return -1;
  // System ids never spawn. The low 28 bits pick a built-in action, out-of-range numbers are
  // ignored, and -1 is returned either way.
  if (VfxIsSystemId(id)) {
    const uint32_t n = id & 0x0FFFFFFFu;
    if (n < kVfxSystemEffectCount) RunSystemEffect(static_cast<int32_t>(n), *params, camera);
    return -1;
  }
  // The id's kind picks the container; a missing container gives -1.
  VfxContainer* container = Container(VfxKindOf(id));
  return container != nullptr ? container->Spawn(id, params, record, camera) : -1;
}

bool VfxEventDispatcher::AttachTransform(BattleEntity* object, VfxSpawnParams* params,
                                         const BvsEvent* event, const VfxEventArgument* argument) {
  if (containers_ == nullptr || event == nullptr || object == nullptr) return false;
  VfxBattleLinks& links = VfxLinks();
  int32_t node = event->node;
  // The argument adjusts the spawn: kind 1 replaces the event's node, kind 2 sets extra, and kind
  // 3 sets a position offset in thousandths. Example: a = 500 gives x 0.5, or -0.5 when the object
  // faces 1.
  const int32_t kind = argument != nullptr ? argument->kind : 0;
  if (kind == 1) {
    node = argument->a;
  } else if (kind == 2) {
    params->extra = argument->a;
  } else if (kind == 3) {
    const float x = static_cast<float>(argument->a) * 0.001f;
    params->position = Vec4{object->GetFacing() == 1 ? -x : x, static_cast<float>(argument->b) * 0.001f,
                            static_cast<float>(argument->c) * 0.001f, 1.0f};
  }
  const BvsDefinition* definition = VfxBvsTable::DefinitionAt(event, event->definitionOffset);
  const VfxParamRecord* record =
      definition != nullptr ? VfxBvsTable::RecordOf(*definition, event->recordIndex) : nullptr;
  const uint32_t flags = record != nullptr ? record->flags : 0;
  // Instance-bound effects need a model effect, taken from the object itself or from the model an
  // effect object carries. Any other object, or a dead instance, cancels the spawn.
  if (flags & kVfxBoundToInstance) {
    params->player = object->GetPlayerIndex();
    params->facing = object->GetFacing();
    VfxModelEffect* instance = nullptr;
    if (object->GetKind() == kKindModelEffect) instance = VfxAsModelEffect(object);
    else if (object->GetKind() == kKindEffectObject) instance = InstanceOfObject(object);
    else return false;
    if (instance == nullptr || !instance->IsLive()) return false;
    params->boundObject = static_cast<BattleEntity*>(instance);
    params->node = node;
    // The offset from the argument is added to the instance point's position.
    const Vec4* p = instance->GetPointPosition(node);
    params->position = Vec4{params->position.x + p->x, params->position.y + p->y,
                            params->position.z + p->z, 1.0f};
    return true;
  }
  // Objects that are neither characters nor instance-bound spawn with params as filled so far.
  if (object->GetKind() != kKindCharacter) return true;
  params->player = object->GetPlayerIndex();
  params->facing = object->GetFacing();
  params->opponent = links.opponentIndex(object);
  params->boundObject = object;
  params->node = node;
  // A node outside 0 to 31 keeps the position without a body point.
  if (node < 0 || node >= kBodyPointCount) return true;
  BattleEntity* owner = object;
  // Opponent-bound effects read the point from the opponent, and the spawn fails when no opponent
  // is found.
  if (flags & kVfxBoundToOpponent) {
    owner = links.character(params->opponent);
    if (owner == nullptr) return false;
  }
  // For an owner facing 1, the point index goes through GetMirroredPartIndex.
  const int32_t point = owner->GetFacing() == 1 ? owner->GetMirroredPartIndex(node) : node;
  const Vec4* p = owner->GetPointPosition(point);
  params->position = Vec4{params->position.x + p->x, params->position.y + p->y,
                          params->position.z + p->z, 1.0f};
  return true;
}

void VfxEventDispatcher::PlayEventList(const BvsEventList* list, BattleEntity* object,
                                       const VfxEventArgument* argument, Camera* camera) {
  if (list == nullptr || object == nullptr || camera == nullptr) return;
  VfxBattleLinks& links = VfxLinks();
  // For characters, a non-repeating list is skipped while the script loop count is above zero.
  // Argument kind 4 plays only with special flag 0 set.
  if (object->GetKind() == kKindCharacter) {
    if (list->repeat == 0 && links.scriptLoopCount(object) > 0) return;
    if (argument != nullptr && argument->kind == 4 && links.specialFlag(object, 0) == 0) return;
  }
  for (int32_t i = 0; i < list->eventCount; ++i) {
    const BvsEvent* event = VfxBvsTable::EventOf(*list, i);
    // An event plays when the roll is at most its probability; with probability 0.25, a roll of
    // 0.6 skips it.
    if (Draw() > event->probability) continue;
    const BvsDefinition* definition = VfxBvsTable::DefinitionAt(event, event->definitionOffset);
    if (definition == nullptr) return;  // the list ends here, without its colour fade
    const VfxParamRecord* record = VfxBvsTable::RecordOf(*definition, event->recordIndex);
    // Effect objects play only instance-bound events; their other events are skipped.
    if (object->GetKind() == kKindEffectObject && (record == nullptr || !(record->flags & kVfxBoundToInstance))) {
      continue;
    }
    VfxSpawnParams params;
    // Params start fresh for each event, so offsets from one event do not carry into the next.
    params.Init();
    if (AttachTransform(object, &params, event, argument)) Spawn(definition->id, &params, record, camera);
  }
  // The list's colour fade starts after all events, for the object's player.
  if (const void* fade = VfxBvsTable::FadeDataOf(*list)) {
    links.startColorFade(fade, 0, object->GetPlayerIndex());
  }
}

void VfxEventDispatcher::PlayEffectGroup(const BvsGroup* group, const VfxSpawnParams* params,
                                         Camera* camera) {
  if (group == nullptr || params == nullptr || camera == nullptr) return;
  VfxBattleLinks& links = VfxLinks();
  int32_t facing = params->facing;
  // Groups 18 to 21 take facing from the character's state instead of from the params.
  if (group->number >= 18 && group->number <= 21) {
    if (BattleEntity* character = links.character(params->player)) facing = links.stateFacing(character);
  }
  for (int32_t i = 0; i < group->memberCount; ++i) {
    const BvsMember* member = VfxBvsTable::MemberOf(*group, i);
    if (Draw() > member->probability) continue;
    const BvsDefinition* definition = VfxBvsTable::DefinitionAt(member, member->definitionOffset);
    if (definition == nullptr) continue;
    const VfxParamRecord* record = VfxBvsTable::RecordOf(*definition, member->recordIndex);
    // Each member spawns from its own copy, so node and bound-object changes stay with that
    // member.
    VfxSpawnParams copy = *params;
    copy.facing = facing;
    if (member->node >= 0) copy.node = member->node;
    // Character- or opponent-bound members need a character. Instance-bound members need an effect
    // object, which is replaced by its model instance. Members that don't match are skipped.
    if (copy.boundObject != nullptr && record != nullptr) {
      auto* bound = static_cast<BattleEntity*>(copy.boundObject);
      if ((record->flags & (kVfxBoundToCharacter | kVfxBoundToOpponent)) && bound->GetKind() != kKindCharacter) {
        continue;
      }
      if (record->flags & kVfxBoundToInstance) {
        if (bound->GetKind() != kKindEffectObject) continue;
        copy.boundObject = static_cast<BattleEntity*>(InstanceOfObject(bound));
      }
    }
    Spawn(definition->id, &copy, record, camera);
  }
  // After the members spawn, a non-zero queued value goes to the manager as a 16-bit value for the
  // opponent.
  if (group->queuedValue != 0) {
    if (VfxManager* manager = links.manager()) {
      manager->QueuePlayerEffect(static_cast<int16_t>(group->queuedValue), params->opponent);
    }
  }
}

void VfxEventDispatcher::RunSystemEffect(int32_t n, const VfxSpawnParams& params, Camera* camera) {
  VfxBattleLinks& links = VfxLinks();
  switch (n) {
    // Case 0 stops one player's effects in every container and clears that player's colour fade
    // flags. Case 1 stops all effects and resets every fade.
    case 0:
      for (uint32_t k = 0; k <= kVfxKindTrail; ++k) {
        if (VfxContainer* c = Container(k)) c->StopPlayerEffects(params.player, -1);
      }
      links.clearColorFadeFlags(params.player, 0x900);
      break;
    case 1:
      for (uint32_t k = 0; k <= kVfxKindTrail; ++k) {
        if (VfxContainer* c = Container(k)) c->Stop();
      }
      links.resetColorFades();
      break;
    case 2:
      StartScreenEffect(params, camera);
      break;
    case 3:
      StopScreenEffect();
      break;
    case 4:
      StartOwnerEffect(params, camera);
      break;
    // Stops the owner effect of the given player in the model container.
    case 5:
      if (VfxContainer* models = Container(kVfxKindModel)) models->StopEffect(kVfxOwnerEffect, params.player, 0);
      break;
    default:
      break;
  }
}

void VfxEventDispatcher::StartScreenEffect(const VfxSpawnParams& params, Camera* camera) {
  VfxBattleLinks& links = VfxLinks();
  // The system flag is set before any lookup, so it stays set even when nothing spawns.
  if (VfxManager* manager = links.manager()) manager->SetSystemEffectFlag(1);
  VfxSpawnParams copy = params;
  // The effect sits at the camera eye's x and y, with z at 1.
  if (camera != nullptr) copy.position = Vec4{camera->eye.x, camera->eye.y, 1.0f, 1.0f};
  VfxResourceBank* bank = VfxResourceBank::Instance();
  if (bank == nullptr) return;
  VfxContainer* models = Container(kVfxKindModel);
  const int32_t character = links.characterIdOf(params.player);
  // One character id uses its own screen model from its own table, and no emitter.
  if (character == kCharacterWithOwnScreenEffect) {
    const VfxBvsTable* table = bank->GetBvs(kVfxSourceCharacter, character);
    const BvsDefinition* d = table != nullptr ? table->FindDefinition(kVfxScreenModelSpecial) : nullptr;
    if (d != nullptr && models != nullptr) models->Spawn(kVfxScreenModelSpecial, &copy, VfxBvsTable::RecordsOf(*d), camera);
    return;
  }
  const VfxBvsTable* table = bank->GetBvs(kVfxSourceCommon, 0);
  const BvsDefinition* model = table != nullptr ? table->FindDefinition(kVfxScreenModel) : nullptr;
  const BvsDefinition* emitter = table != nullptr ? table->FindDefinition(kVfxScreenEmitter) : nullptr;
  // The common path needs both the model and the emitter definitions before it spawns either one.
  if (model == nullptr || emitter == nullptr || models == nullptr) return;
  const int32_t handle = models->Spawn(kVfxScreenModel, &copy, VfxBvsTable::RecordsOf(*model), camera);
  if (handle < 0) return;
  // The emitter is bound to the model instance just spawned, found through the returned handle.
  copy.boundObject = static_cast<BattleEntity*>(static_cast<VfxModelContainer*>(models)->GetInstance(handle));
  if (VfxContainer* emitters = Container(kVfxKindEmitter)) {
    emitters->Spawn(kVfxScreenEmitter, &copy, VfxBvsTable::RecordsOf(*emitter), camera);
  }
}

void VfxEventDispatcher::StopScreenEffect() {
  if (VfxManager* manager = VfxLinks().manager()) manager->SetSystemEffectFlag(0);
  // Both players' screen models and emitters are stopped, whichever path started them.
  for (int32_t p = 0; p < 2; ++p) {
    if (VfxContainer* models = Container(kVfxKindModel)) {
      models->StopEffect(kVfxScreenModelSpecial, p, 0);
      models->StopEffect(kVfxScreenModel, p, 0);
    }
    if (VfxContainer* emitters = Container(kVfxKindEmitter)) emitters->StopEffect(kVfxScreenEmitter, p, 0);
  }
}

void VfxEventDispatcher::StartOwnerEffect(const VfxSpawnParams& params, Camera* camera) {
  VfxResourceBank* bank = VfxResourceBank::Instance();
  const VfxBvsTable* table = bank != nullptr ? bank->GetBvs(kVfxSourceCommon, 0) : nullptr;
  const BvsDefinition* d = table != nullptr ? table->FindDefinition(kVfxOwnerEffect) : nullptr;
  VfxContainer* models = Container(kVfxKindModel);
  if (d == nullptr || models == nullptr) return;
  // The owner effect spawns with the definition's second record, or with a null record when it has
  // fewer than two.
  const VfxParamRecord* record = d->recordCount >= 2 ? VfxBvsTable::RecordOf(*d, 1) : nullptr;
  models->Spawn(kVfxOwnerEffect, &params, record, camera);
}

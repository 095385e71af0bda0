/*
 * Fills one process-wide table of function pointers with bindings to the battle system, its
 * character, effect-object, stage and light modules, and the colour fades, and hands the table out
 * by reference. Bindings that look up a module, a setup or a character answer 0, -1 or null, or do
 * nothing, when that lookup finds nothing. Character queries go through AsCharacter, so an entity
 * that is not of kind 0 gets the same neutral answer. The live table starts as a copy of
 * kDefaults, and VfxRestoreDefaultLinks copies the defaults back over every entry.
 */
#include "battle/vfx/VfxLinks.h"

#include "battle/BattleLightManager.h"
#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/EffectObjectManager.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/modules/BattleLight.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/ColorFade.h"
#include "battle/vfx/VfxManager.h"

namespace {

BattleSystem& Battle() { return BattleSystem::Instance(); }

// Characters of the character module are BattleCharacters: their battle-object part is the
// entity the effects bind to.
BattleCharacter* AsCharacter(BattleEntity* entity) {
  // Kind 0 marks a character. The cast goes through BattleObject to reach the derived
  // BattleCharacter, so any other kind has to be refused here rather than cast.
  if (entity == nullptr || entity->GetKind() != 0) return nullptr;
  return static_cast<BattleCharacter*>(static_cast<BattleObject*>(entity));
}

Random* DefaultRandom() { return Battle().GetRandom(); }
Camera* DefaultCamera() { return Battle().GetCamera(); }
Fixed DefaultFrameStep() {
  Fixed step = 0;
  Battle().GetFrameStep(&step);
  return step;
}
Fixed DefaultPlayerFrameStep(int32_t player) {
  Fixed step = 0;
  Battle().GetPlayerFrameStep(&step, player);
  return step;
}
float DefaultEffectLevel() { return Battle().GetEffectLevel(); }
int32_t DefaultStageId() {
  const BattleSetup* setup = Battle().GetSetup();
  return setup != nullptr ? setup->stageId : 0;
}
int32_t DefaultCharacterIdOf(int32_t player) {
  // Only players 0 and 1 have a setup. Any other index answers -1 without asking the battle
  // system.
  const BattlePlayerSetup* setup = player == 0 || player == 1 ? Battle().GetPlayerSetup(player) : nullptr;
  return setup != nullptr ? setup->characterId : -1;
}
VfxManager* DefaultManager() { return static_cast<VfxManager*>(Battle().GetModule(kModuleVfx)); }
LightManager* DefaultLightManager() { return Battle().GetLightManager(); }
BattleEntity* DefaultCharacter(int32_t player) {
  // Same range rule as the character ids: any other player gives null.
  Character* character = player == 0 || player == 1 ? Battle().GetCharacter(player) : nullptr;
  return character != nullptr ? static_cast<BattleCharacter*>(character) : nullptr;
}
int32_t DefaultStateKind(BattleEntity* entity) {
  BattleCharacter* c = AsCharacter(entity);
  return c != nullptr ? c->GetStateKind() : -1;
}
int32_t DefaultIsStopped(BattleEntity* entity) {
  BattleCharacter* c = AsCharacter(entity);
  return c != nullptr ? c->IsStopped() : 0;
}
int32_t DefaultOpponentIndex(BattleEntity* entity) {
  BattleCharacter* c = AsCharacter(entity);
  return c != nullptr ? c->GetOpponentIndex() : 0;
}
int32_t DefaultStateFacing(BattleEntity* entity) {
  BattleCharacter* c = AsCharacter(entity);
  return c != nullptr ? c->GetStateFacing() : 0;
}
Fixed DefaultScaledScriptSpeed(BattleEntity* entity) {
  Fixed speed = 0;
  // speed starts at 0, so an entity that is not a character answers 0.
  if (BattleCharacter* c = AsCharacter(entity)) c->GetScaledScriptSpeed(&speed);
  return speed;
}
Fixed DefaultMotionFrame(BattleEntity* entity) {
  Fixed frame = 0;
  if (BattleCharacter* c = AsCharacter(entity)) c->GetMotionFrame(&frame);
  return frame;
}
int32_t DefaultScriptLoopCount(BattleEntity* entity) {
  BattleCharacter* c = AsCharacter(entity);
  return c != nullptr ? c->GetScriptLoopCount() : 0;
}
// A character's special flag i (the held props of the one character that has them).
int32_t DefaultSpecialFlag(BattleEntity* entity, int32_t index) {
  BattleCharacter* c = AsCharacter(entity);
  return c != nullptr ? c->GetSpecialFlag(index) : 0;
}
// The model effect an effect object carries, through the effect-object module.
int32_t DefaultModelEffectHandle(BattleEntity* object) {
  auto* objects = static_cast<EffectObjectManager*>(Battle().GetModule(kModuleEffectObjects));
  return objects != nullptr ? objects->GetModelEffectHandle(object) : -1;
}
StageManager* Stage() { return static_cast<StageManager*>(Battle().GetModule(kModuleStage)); }
int32_t DefaultStageAreaAt(const Vec4& position) {
  StageManager* stage = Stage();
  return stage != nullptr ? stage->GetAreaAt(position) : 0;
}
void DefaultHemisphereLight(int32_t set) {
  if (StageManager* stage = Stage()) stage->ApplyHemisphereLight(set, nullptr);
}
// The players' colour fades.
void DefaultColorFade(const void* data, int32_t kind, int32_t player) {
  ColorFade::Instance().Play(static_cast<const ColorFadeRecord*>(data), kind, player);
}
void DefaultColorFadeFlags(int32_t player, uint32_t bits) {
  // Clears only the given bits and keeps the rest: flags 0b1011 with bits 0b0010 become 0b1001.
  // Nothing happens when the player has no fade.
  if (ColorFadeEntry* fade = ColorFade::Instance().GetFade(0, player)) fade->SetFlags(fade->GetFlags() & ~bits);
}
void DefaultColorFadeReset() { ColorFade::Instance().ResetAll(); }
// out: the three colours (12 floats) and the current key's two words.
int32_t DefaultColorFadeQuery(void* out, int32_t player) {
  ColorFadeEntry* fade = ColorFade::Instance().GetFade(0, player);
  // Answers 1 only when the player's fade exists and GetCurrentColor succeeds; otherwise it
  // answers 0.
  return fade != nullptr && fade->GetCurrentColor(static_cast<ColorFadeState*>(out)) ? 1 : 0;
}
// A light of the battle's light module (base type 0).
VfxBattleLight* DefaultBattleLight() {
  BattleLightManager* lights = static_cast<BattleLightManager*>(Battle().GetModule(kModuleLights));
  // Each call asks the light module for a new light; nothing here keeps or releases it.
  return lights != nullptr ? lights->CreateLight(0) : nullptr;
}

void DefaultStageForce(const Vec4& position, Vec4* out, uint32_t group) {
  *out = Vec4{0, 0, 0, 0};
  // out was zeroed first, so without a stage the force stays zero.
  if (StageManager* stage = Stage()) stage->ComputeForce(&position, out, group);
}

// Positional aggregate initialisation, so the order must match the field order of VfxBattleLinks
// exactly. stateKind, isStopped, opponentIndex, stateFacing, scriptLoopCount and modelEffectHandle
// all share one signature, so swapping two of them still compiles and binds the wrong query.
const VfxBattleLinks kDefaults = {
    DefaultRandom,      DefaultCamera,         DefaultFrameStep,       DefaultPlayerFrameStep,
    DefaultEffectLevel, DefaultStageId,        DefaultCharacterIdOf,   DefaultManager,
    DefaultLightManager, DefaultCharacter,     DefaultStateKind,       DefaultIsStopped,
    DefaultOpponentIndex, DefaultStateFacing,  DefaultScaledScriptSpeed, DefaultMotionFrame,
    DefaultScriptLoopCount, DefaultSpecialFlag, DefaultModelEffectHandle,    DefaultStageAreaAt,
    DefaultHemisphereLight,  DefaultColorFade,      DefaultColorFadeFlags,  DefaultColorFadeReset,
    DefaultColorFadeQuery,   DefaultBattleLight,    DefaultStageForce,
};

// The mutable table that every VfxLinks() caller reads, initialised as a copy of kDefaults.
VfxBattleLinks links = kDefaults;

}  // namespace

// Returns a reference, so a test can replace single entries in place, and every later call through
// VfxLinks() sees the change.
VfxBattleLinks& VfxLinks() { return links; }
void VfxRestoreDefaultLinks() { links = kDefaults; }

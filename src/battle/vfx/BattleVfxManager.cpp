/*
 * Runs the battle's effects as a battle module. Load creates the model, emitter and trail
 * containers and registers them with the event dispatcher. Start restarts them for a round and
 * adds an update task to task list 0 and a render task to list 1, whose data slots point back at
 * this object. Stop halts the containers and releases those tasks, and Unload deletes the
 * containers. Each update plays queued and periodic per-player event lists, then updates the
 * containers. Each render wraps the visible containers' draws in BeginDraw and EndDraw, and effect
 * numbers find their BVS tables by source.
 */
#include "battle/vfx/BattleVfxManager.h"

#include <cstring>
#include <new>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/chara/BattleEntity.h"
#include "battle/vfx/VfxBvsTable.h"
#include "battle/vfx/VfxEventDispatcher.h"
#include "battle/vfx/ColorFade.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxEmitterContainer.h"
#include "battle/vfx/VfxModelContainer.h"
#include "battle/vfx/VfxTrailContainer.h"
#include "battle/vfx/VfxResourceBank.h"
#include "battle/vfx/VfxSpawnParams.h"
#include "core/Random.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "platform/video/RenderStates.h"

namespace {

// Containers shown by bit: 0 models, 1 emitters, 2 trails; bit 3 the models' extra pass.
int32_t visibleMask = -1;

constexpr uint32_t kExtraPassBit = 8;
// A queued value v plays list v + 79, so values 1-4 give lists 80-83; 0 means nothing is queued.
constexpr int32_t kQueuedListOffset = 79;
constexpr VfxEffectNumber kPeriodicList = 195;
constexpr Fixed kPeriodicInterval = 0x320000;  // 50 frames
constexpr uint32_t kLayerBgVfx = 6;
constexpr uint32_t kLayerVfx = 20;
constexpr uint32_t kLastDepth = 0xFFFFF;
constexpr uint32_t kColorWriteRgb = 7;
constexpr uint32_t kColorWriteAll = 15;
constexpr uint32_t kCullCounterClockwise = 3;
constexpr uint32_t kRegisterVfxShade = 55;

// Queued lists play only while the character's state kind is one of these; otherwise the queued
// value is dropped.
bool PlaysQueued(int32_t kind) { return kind == 21 || kind == 23 || kind == 24; }
// In these state kinds the periodic count is held at zero instead of advancing.
bool RestartsPeriodic(int32_t kind) { return kind == 16 || kind == 24; }

float Positive(float v) { return v > 0.0f ? v : 0.0f; }

// The effect glare into the frame parameters: colour words 5-7 (not below 0) times the scale.
void WriteGlare(GlobalShaderParams& params) {
  // Word 1 scales the three colour words, and word 2 goes into w unscaled and unclamped; a word 5
  // of -0.3 becomes 0 before scaling.
  const float* glare = PostEffectRenderer::Instance().params.glareVfx;
  params.glareColor = Vec4{Positive(glare[5]) * glare[1], Positive(glare[6]) * glare[1],
                           Positive(glare[7]) * glare[1], glare[2]};
  params.glareSwitch = 1;
  // Effects write no depth range into target 1 while they draw.
  params.depthRangeSwitch = 0;
}

void OpenRun(RenderContext& context, uint32_t layer, uint32_t pass, uint32_t depth) {
  // Keeps the current sort level and changes only layer, pass and depth; the commit makes the
  // following draws sort into this run.
  context.SetSortKey(context.sortKey.level, layer, pass, depth);
  context.CommitSortKey();
}

void ColorWrite(RenderContext& context, uint32_t mask) {
  // Render targets 0 and 1 always get the same mask.
  context.SetColorWriteMask(mask, 0);
  context.SetColorWriteMask(mask, 1);
}

}  // namespace

// nothrow new yields null on allocation failure instead of throwing, so callers must check the
// result.
BattleModule* CreateBattleVfxManager() { return new (std::nothrow) BattleVfxManager(); }

BattleVfxManager::BattleVfxManager() = default;

BattleVfxManager::~BattleVfxManager() { Unload(); }

// -1 comes back for a character source with a player other than 0 or 1, or when that player's id
// was set to -1; callers then skip the bank. Sources other than stage and character use index 0.
int32_t BattleVfxManager::SourceIndex(uint32_t source, int32_t player) const {
  if (source == kVfxSourceStage) return stageId_;
  if (source == kVfxSourceCharacter) return player == 0 || player == 1 ? characterIds_[player] : -1;
  return 0;
}

void BattleVfxManager::Load(const BattleSetup* setup) {
  VfxResourceBank::Instance();
  // A null setup keeps the ids from earlier calls; player slots past playerCount get -1.
  if (setup != nullptr) {
    stageId_ = setup->stageId;
    for (int32_t p = 0; p < 2; ++p) characterIds_[p] = p < setup->playerCount ? setup->players[p].characterId : -1;
  }
  // A failed allocation leaves a null slot, which every container loop in this file skips.
  containers_[kVfxKindModel] = new (std::nothrow) VfxModelContainer();
  containers_[kVfxKindEmitter] = new (std::nothrow) VfxEmitterContainer();
  containers_[kVfxKindTrail] = new (std::nothrow) VfxTrailContainer();
  for (VfxContainer* container : containers_) {
    if (container != nullptr) container->Load(setup, kVfxTablesAll, 0, 0);
  }
  VfxEventDispatcher::Instance().SetContainers(containers_);
  // The post-effect parameters are captured once here; the player-effect getters below read the
  // same snapshot object.
  VfxPostEffectSnapshot::Instance().Take(PostEffectRenderer::Instance().params);
  ColorFade::Instance().Load(setup);
}

void BattleVfxManager::Start(const RoundStartInfo* info) {
  const BattleSetup* setup = info != nullptr ? info->setup : nullptr;
  if (setup != nullptr) {
    stageId_ = setup->stageId;
    for (int32_t p = 0; p < 2; ++p) characterIds_[p] = p < setup->playerCount ? setup->players[p].characterId : -1;
  }
  for (VfxContainer* container : containers_) {
    if (container == nullptr) continue;
    container->Stop();
    container->Start(setup, kVfxTablesAll, 0);
  }
  BattleSystem& battle = BattleSystem::Instance();
  // List 0 runs the update and list 1 the render; both are in kVfxTaskGroup, so Stop can release
  // them together by mask.
  const struct {
    int32_t list;
    TaskHandle* task;
    uint32_t key;
    TaskCallback callback;
  } tasks[2] = {{0, &updateTask_, kVfxUpdateKey, &UpdateTask}, {1, &renderTask_, kVfxRenderKey, &RenderTask}};
  for (const auto& t : tasks) {
    TaskList* list = battle.GetTaskList(t.list);
    // When AddTask fails, that task gets no name, callback or back-pointer.
    if (list == nullptr || !list->AddTask(t.task, t.key, kVfxTaskGroup, kVfxTaskAttribute)) continue;
    list->SetTaskName(t.task, "VFX MAIN");
    list->SetTaskCallback(t.task, t.callback);
    // The first word of the task data holds this object, which the static UpdateTask and
    // RenderTask read back.
    if (void** slot = static_cast<void**>(list->GetTaskData(t.task))) *slot = this;
  }
  ColorFade::Instance().Start(info);
}

void BattleVfxManager::Stop() {
  for (VfxContainer* container : containers_) {
    if (container != nullptr) container->Stop();
  }
  for (int32_t k = 0; k < 2; ++k) {
    if (TaskList* list = BattleSystem::Instance().GetTaskList(k)) {
      list->ReleaseTasksByMask(kVfxTaskGroup, kVfxTaskGroup, TaskMatchMode::kAnyAttribute);
    }
  }
  ColorFade::Instance().Stop();
}

void BattleVfxManager::Unload() {
  for (VfxContainer*& container : containers_) {
    if (container == nullptr) continue;
    container->Unload(kVfxTablesAll, 0);
    // Deleted slots are nulled, so a second Unload, such as the destructor's, leaves them alone.
    delete container;
    container = nullptr;
  }
  VfxEventDispatcher::Instance().SetContainers(nullptr);
  VfxLinks().resetColorFades();
  ColorFade::Instance().Unload();
}

void BattleVfxManager::UpdateTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  // A task whose data slot was never filled does nothing.
  if (data != nullptr && *data != nullptr) static_cast<BattleVfxManager*>(*data)->RunUpdate();
}

void BattleVfxManager::RenderTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<BattleVfxManager*>(*data)->RunRender();
}

void BattleVfxManager::RunUpdate() {
  VfxBattleLinks& links = VfxLinks();
  const VfxEventArgument none = {};
  for (int32_t p = 0; p < 2; ++p) {
    if (queued_[p] == 0) continue;
    const auto number = static_cast<int16_t>(queued_[p] + kQueuedListOffset);
    // The slot is cleared before the state check, so a value queued while the character is in
    // another state is dropped, not kept.
    queued_[p] = 0;
    BattleEntity* character = links.character(p);
    if (character != nullptr && PlaysQueued(links.stateKind(character))) PlayEventList(number, &none, character);
  }
  for (int32_t p = 0; p < 2; ++p) {
    BattleEntity* character = links.character(p);
    // A missing character keeps its accumulator unchanged.
    if (character == nullptr) continue;
    if (RestartsPeriodic(links.stateKind(character))) {
      accumulator_[p] = 0;
      continue;
    }
    // Steps are Fixed: at 1.0 (0x10000) the list plays every 50 updates, and at 1.5 it fires on
    // the 34th update (51 frames), keeping 1 frame as remainder.
    accumulator_[p] += links.playerFrameStep(p);
    if (accumulator_[p] >= kPeriodicInterval) {
      accumulator_[p] -= kPeriodicInterval;
      PlayEventList(kPeriodicList, &none, character);
    }
  }
  Camera* camera = links.camera();
  for (VfxContainer* container : containers_) {
    if (container != nullptr) container->Update(camera);
  }
  if (systemEffectFlag_) {
    PostEffectParams& params = PostEffectRenderer::Instance().params;
    // While system effects are on, an active radial blur's fourth parameter halves on every
    // update: 1.0, 0.5, 0.25.
    if (params.radialBlur != 0) params.radialParams[3] *= 0.5f;
  }
}

void BattleVfxManager::RunRender() {
  BeginDraw();
  Camera* camera = VfxLinks().camera();
  for (uint32_t i = 0; i < kVfxContainerCount; ++i) {
    // Container i draws only when bit i of the shared visible mask is set.
    if (containers_[i] != nullptr && (static_cast<uint32_t>(GetVisibleMask()) >> i & 1u)) containers_[i]->Draw(camera);
  }
  EndDraw();
}

void BattleVfxManager::BeginDraw() {
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  GlobalShaderParams& params = core.shaderParams;
  if (systemEffectFlag_) {
    // System effects first open a run on the background effect layer too, with the same colour
    // mask and glare.
    OpenRun(context, kLayerBgVfx, 0, 0);
    ColorWrite(context, kColorWriteRgb);
    WriteGlare(params);
  }
  OpenRun(context, kLayerVfx, 0, 0);
  ColorWrite(context, kColorWriteRgb);
  WriteGlare(params);
  // Hemisphere light mode 2 is uploaded before the effects draw; EndDraw sets mode 0 and uploads
  // again.
  VfxLinks().applyHemisphereLight(2);
  params.UploadLights();
  const float shade[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  context.Writer().SetVertexShaderConstantF(kRegisterVfxShade, shade, 1);
}

void BattleVfxManager::EndDraw() {
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  GlobalShaderParams& params = core.shaderParams;
  if (systemEffectFlag_) {
    // BeginDraw opens pass 0 at depth 0, and this opens pass 10 at kLastDepth on the same layers,
    // bracketing the effects' draws.
    OpenRun(context, kLayerBgVfx, 10, kLastDepth);
    ColorWrite(context, kColorWriteAll);
    params.glareSwitch = 0;
    params.depthRangeSwitch = 0;
  }
  OpenRun(context, kLayerVfx, 10, kLastDepth);
  VfxLinks().applyHemisphereLight(0);
  params.UploadLights();
  ColorWrite(context, kColorWriteAll);
  params.glareSwitch = 0;
  params.depthRangeSwitch = 0;
  // Cull, blend, alpha test and depth go back to fixed values; alpha test is cleared both in the
  // context's cached state and through the writer.
  context.SetCullMode(kCullCounterClockwise);
  context.SetBlendState(kBlendOff);
  context.state.alphaTestEnable = 0;
  context.Writer().SetRenderState(platform::kRsAlphaTestEnable, 0);
  context.SetDepthState(1, 1);
}

int32_t BattleVfxManager::SpawnEffect(uint32_t effectId, const VfxSpawnParams* params) {
  if (params == nullptr) return -1;
  const uint32_t source = VfxSourceOf(effectId);
  const VfxParamRecord* records = nullptr;
  // Only sources up to kVfxSourceCharacter look up a BVS definition; other sources, and failed
  // lookups, spawn with null records.
  if (source <= kVfxSourceCharacter) {
    VfxResourceBank* bank = VfxResourceBank::Instance();
    const int32_t index = SourceIndex(source, params->player);
    const VfxBvsTable* table = bank != nullptr && index >= 0 ? bank->GetBvs(source, index) : nullptr;
    const BvsDefinition* definition = table != nullptr ? table->FindDefinition(effectId) : nullptr;
    if (definition != nullptr) records = VfxBvsTable::RecordsOf(*definition);
  }
  return VfxEventDispatcher::Instance().Spawn(effectId, params, records, VfxLinks().camera());
}

void BattleVfxManager::PlayEventList(int32_t number, const void* data, void* object) {
  if (data == nullptr || object == nullptr) return;
  VfxBattleLinks& links = VfxLinks();
  auto* entity = static_cast<BattleEntity*>(object);
  Camera* camera = links.camera();
  auto value = static_cast<uint16_t>(number);
  const uint32_t source = VfxSourceOfNumber(value);
  if (source == kVfxSourceSystem) {
    VfxSpawnParams params;
    params.Init();
    params.player = entity->GetPlayerIndex();
    params.boundObject = entity;
    // System numbers skip the tables: 1002 spawns kVfxSystemBase | 2, bound to the entity, with no
    // records or camera.
    VfxEventDispatcher::Instance().Spawn(kVfxSystemBase | static_cast<uint32_t>(value - 1000), &params, nullptr, nullptr);
    return;
  }
  if (source == kVfxSourceStage && value >= 100 && value <= 199) {
    // Stage numbers 100-199 are shifted by the area under the entity's point 0, so 120 in area 3
    // becomes 123.
    value = static_cast<uint16_t>(value + links.stageAreaAt(*entity->GetPointPosition(0)));
  }
  const int32_t index = SourceIndex(source, entity->GetPlayerIndex());
  VfxResourceBank* bank = VfxResourceBank::Instance();
  const VfxBvsTable* table = bank != nullptr && index >= 0 ? bank->GetBvs(source, index) : nullptr;
  const BvsEventList* list = table != nullptr ? table->FindEventList(value) : nullptr;
  if (list == nullptr) return;
  VfxEventArgument argument;
  // data must hold at least sizeof(VfxEventArgument) bytes; the dispatcher works on this local
  // copy.
  std::memcpy(&argument, data, sizeof argument);
  VfxEventDispatcher::Instance().PlayEventList(list, entity, &argument, camera);
}

// The groups the system numbers 1000-1003 choose from, eight each.
static const uint8_t kSystemGroups[4][8] = {
    {0, 2, 4, 6, 2, 4, 6, 0},
    {1, 3, 5, 7, 3, 5, 7, 1},
    {10, 11, 12, 13, 11, 12, 13, 10},
    {18, 19, 20, 21, 19, 20, 21, 18},
};

void BattleVfxManager::PlayEffectGroup(int32_t number, const VfxSpawnParams* params) {
  if (params == nullptr) return;
  VfxBattleLinks& links = VfxLinks();
  Camera* camera = links.camera();
  // Narrowed to int16 and sign-extended, so 0xFFFF becomes -1, and any negative value goes to the
  // common tables.
  auto value = static_cast<int32_t>(static_cast<int16_t>(number));
  uint32_t source = value < 0 ? kVfxSourceCommon : VfxSourceOfNumber(static_cast<uint32_t>(value));
  if (source == kVfxSourceSystem) {
    // Only 1000-1003 have a row; higher system numbers are refused.
    if (value >= 1004) return;
    Random* random = links.random();
    // Each row holds four values twice, so each has a 2/8 chance; without a random source, column
    // 0 is used.
    const uint32_t k = random != nullptr ? random->NextUInt() % 8 : 0;
    value = kSystemGroups[value - 1000][k];
    source = kVfxSourceCommon;
  }
  // The same stage-area shift as in PlayEventList, but taken at params->position.
  if (source == kVfxSourceStage && value >= 100 && value <= 199) value += links.stageAreaAt(params->position);
  const int32_t index = SourceIndex(source, params->player);
  VfxResourceBank* bank = VfxResourceBank::Instance();
  const VfxBvsTable* table = bank != nullptr && index >= 0 ? bank->GetBvs(source, index) : nullptr;
  const BvsGroup* group = table != nullptr ? table->FindGroup(static_cast<uint16_t>(value)) : nullptr;
  if (group != nullptr) VfxEventDispatcher::Instance().PlayEffectGroup(group, params, camera);
}

// Negative values are refused: they would play a list below the queued range.
void BattleVfxManager::QueuePlayerEffect(int16_t value, int32_t player) {
  // 0 is accepted and clears the player's slot, since RunUpdate skips 0; a second call before the
  // update overwrites the first.
  if (value < 0 || value >= 5 || (player != 0 && player != 1)) return;
  queued_[player] = value;
}

VfxModelContainer* BattleVfxManager::GetModelContainer() {
  return static_cast<VfxModelContainer*>(containers_[kVfxKindModel]);
}

VfxContainer* BattleVfxManager::GetContainer(int32_t kind) {
  return kind >= 0 && kind < kVfxContainerCount ? containers_[kind] : nullptr;
}

// The mask is a single file-level value, so every manager instance shares it.
int32_t BattleVfxManager::GetVisibleMask() { return visibleMask; }

void BattleVfxManager::SetVisibleMask(int32_t mask) { visibleMask = mask; }

void BattleVfxManager::ShowContainers(uint32_t bits) {
  visibleMask = static_cast<int32_t>(static_cast<uint32_t>(visibleMask) | bits);
  // Bit 3 also switches the model container's extra pass; the other bits change only the mask.
  if ((bits & kExtraPassBit) && GetModelContainer() != nullptr) GetModelContainer()->SetExtraPass(1);
}

void BattleVfxManager::HideContainers(uint32_t bits) {
  visibleMask = static_cast<int32_t>(static_cast<uint32_t>(visibleMask) & ~bits);
  if ((bits & kExtraPassBit) && GetModelContainer() != nullptr) GetModelContainer()->SetExtraPass(0);
}

int32_t BattleVfxManager::GetPlayerEffectState(void* out, int32_t player) {
  // Players other than 0 and 1 give 0 and leave out untouched.
  if (player != 0 && player != 1) return 0;
  const VfxPlayerEffect& record = VfxPostEffectSnapshot::Instance().players[player];
  if (out != nullptr) std::memcpy(out, record.colors, sizeof record.colors);
  return record.state;
}

int32_t BattleVfxManager::GetPlayerEffectParams(void* out, int32_t player) {
  if (player != 0 && player != 1) return 0;
  const VfxPlayerEffect& record = VfxPostEffectSnapshot::Instance().players[player];
  if (out != nullptr) std::memcpy(out, record.focus, sizeof record.focus);
  // The return value is the first focus value truncated to an integer.
  return static_cast<int32_t>(record.focus[0]);
}

int32_t BattleVfxManager::QueryColorFade(void* out, int32_t player) {
  return VfxLinks().queryColorFade(out, player);
}

/*
 * Runs one stage through a battle. LoadFiles unloads any earlier stage, then builds the sub-pools,
 * the texture list, the main light and the lens flare, resets the lighting parameters and runs the
 * pack's set-up scripts. Start runs at each round: it reseeds the forces, registers the update and
 * render tasks and turns effect starts back on. Stop clears the draw hooks and releases the tasks,
 * and Unload deletes everything. g_stage points at the manager that last loaded or started, and
 * CurrentStage, which the script libraries use, falls back to the battle's stage module. Pack
 * entries are read through a fresh EmbContainer view of files_.pack on each call.
 */
#include "battle/stage/StageManager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "battle/BattleLightManager.h"
#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/RoundJudge.h"
#include "battle/chara/BattleObject.h"
#include "battle/chara/Character.h"
#include "battle/modules/BattleLight.h"
#include "battle/stage/StageColiPool.h"
#include "battle/stage/StageEffectPool.h"
#include "battle/stage/StageForcePool.h"
#include "battle/stage/StageSoundController.h"
#include "battle/stage/StageObjectManager.h"
#include "battle/stage/StagePack.h"
#include "battle/stage/StagePostEffects.h"
#include "battle/stage/StageScriptLibraries.h"
#include "battle/stage/StageSignalList.h"
#include "battle/stage/StageTexturePool.h"
#include "core/JobScheduler.h"
#include "core/TaskList.h"
#include "graphics/post/LensFlare.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/resource/TextureList.h"
#include "graphics/view/Camera.h"
#include "graphics/view/LightManager.h"
#include "graphics/view/LightSource.h"
#include "io/EmbContainer.h"
#include "platform/system/DebugOutput.h"
#include "script/ScriptHost.h"

namespace {

// Set by LoadFiles and Start. The destructor clears it only when it still points at that manager.
StageManager* g_stage = nullptr;

BattleLightManager* LightModule() {
  return static_cast<BattleLightManager*>(BattleSystem::Instance().GetModule(kModuleLights));
}

// One colour per slot of each hemisphere set, all with w = 1.
constexpr Vec4 kHemisphereDefaults[3] = {{0.8f, 0.8f, 0.8f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.2f, 0.2f, 0.2f, 1}};

// Index 0 gets a narrow depth range (0.1 to 6, 45 degree field of view at the eye). The other
// index sits at offset (0, 5, 10) with a 30 degree field of view out to 50. Both start from
// identity matrices.
StageShadowProjection DefaultShadow(int32_t index) {
  StageShadowProjection s;
  Mat44Identity(s.view);
  Mat44Identity(s.projection);
  if (index == 0) {
    s.eyeOffset = Vec4{0, 0, 0, 1};
    s.fov = 0.7853982f;
    s.nearZ = 0.1f;
    s.farZ = 6.0f;
    s.warp2 = 2.0f;
  } else {
    s.eyeOffset = Vec4{0, 5, 10, 1};
    s.fov = 0.5235988f;
    s.nearZ = 3.0f;
    s.farZ = 50.0f;
    s.warp2 = 1.5f;
  }
  s.targetOffset = Vec4{0, 0, 0, 1};
  s.warp1 = 1.0f;
  s.anchorMode = 1;
  s.blur1 = 1.0f;
  s.blur2 = 0.03f;
  return s;
}

}  // namespace

StageLightOverrides& StageOverrides() {
  static StageLightOverrides overrides;
  return overrides;
}

// A loaded or started manager wins; otherwise the battle's stage module is used, which may be
// null.
StageManager* CurrentStage() {
  if (g_stage != nullptr) return g_stage;
  return static_cast<StageManager*>(BattleSystem::Instance().GetModule(kModuleStage));
}

// nothrow: returns null instead of throwing when allocation fails.
BattleModule* CreateStageManager() { return new (std::nothrow) StageManager(); }

// Sets the same lighting defaults as ResetParameters, but without touching PostEffectRenderer.
StageManager::StageManager() {
  Mat44Identity(baseMatrix_);
  Mat44Identity(inverseBaseMatrix_);
  baseTranslation = Vec4{0, 0, 0, 0};
  baseAngles = Vec4{0, 0, 0, 0};
  for (int32_t i = 0; i < 2; ++i) shadows[i] = DefaultShadow(i);
  for (auto& set : hemisphere) {
    for (int32_t i = 0; i < 3; ++i) set[i] = kHemisphereDefaults[i];
  }
  fog = StageFog{{0.7f, 0.6f, 0.5f, 1}, {0.5f, 0.6f, 0.7f, 1}, 0, 10.0f, 200.0f};
  const float rim[6] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};
  std::memcpy(lightRim, rim, sizeof rim);
  ambientOcclusion = Vec4{0, 0, 0, 1};
}

StageManager::~StageManager() {
  Unload();
  if (g_stage == this) g_stage = nullptr;
}

void StageManager::Load(const BattleSetup* setup) {
  StageFiles files;
  files.Clear();
  // Without a setup the stage id is -1, and the resource set may return no files.
  const int32_t id = setup != nullptr ? setup->stageId : -1;
  if (StageResourceSet* set = StageResourceSet::Instance()) set->GetStageFiles(&files, id);
  LoadFiles(files, id);
}

void StageManager::LoadFiles(const StageFiles& files, int32_t stageId) {
  // Unloading first frees the previous stage's sub-objects and main light before new ones are
  // made. Otherwise each reload would leak them and use up light records.
  Unload();
  g_stage = this;
  JobScheduler::Instance().Start();
  StagePostEffects::Instance().started = 0;
  stageId_ = stageId;
  files_ = files;
  // loadResult_ stays 1 unless a set-up script fails.
  loadResult_ = 1;
  loadError_[0] = '\0';
  texturePool_ = new (std::nothrow) StageTexturePool();
  stageClock_ = 0;
  roundClock_ = 0;
  startCount_ = -1;
  baseTranslation = Vec4{0, 0, 0, 0};
  baseAngles = Vec4{0, 0, 0, 0};
  Mat44Identity(baseMatrix_);
  Mat44Identity(inverseBaseMatrix_);
  drawMask_ = 15;
  separatorCount = 0;
  comboCount_ = 0;
  groundRotation_ = 0;
  ambienceLevel = 0;
  ambienceState = -1;
  ambienceStep = 0;
  // Scripts draw their random numbers from a generator of their own, seeded from the battle's,
  // so that both cabinets and a replay see the same numbers.
  scriptRandom_.SetSeed(BattleSystem::Instance().GetRandom()->NextUInt());
  CreateSubObjects();
  // The set-up scripts run on the loader thread: the effects they create start in their first
  // update, on the frame's threads.
  if (effects_ != nullptr) effects_->HoldStarts(true);
  uint32_t size = 0;
  // Entry 9 holds textures only when the pack has at least 10 entries; otherwise an empty list is
  // created.
  const void* textures = PackEntryCount() >= 10 ? PackEntry(9, &size) : nullptr;
  textureList_ = textures != nullptr ? TextureList::CreateFromPack(textures, size, 0) : TextureList::Create();
  CreateMainLight();
  CreateLensFlare();
  ResetParameters();
  CreateScriptHost();
  // Entry 0 runs first, and entry 1 only when the pack has at least 2 entries. The first failure
  // ends the load with loadResult_ = kStageSetupFailed, and the host's first Update below is then
  // skipped.
  if (!RunSetupScript(0)) return;
  if (PackEntryCount() >= 2 && !RunSetupScript(1)) return;
  if (scriptHost_ != nullptr) scriptHost_->Update();
}

void StageManager::CreateSubObjects() {
  objects_ = new (std::nothrow) StageObjectManager(this);
  coli_ = new (std::nothrow) StageColiPool();
  forces_ = new (std::nothrow) StageForcePool();
  effects_ = new (std::nothrow) StageEffectPool(this);
  sound_ = new (std::nothrow) StageSoundController(&files_);
  signals_ = new (std::nothrow) StageSignalList();
}

// The main light is the battle light "MAIN", kept by the light module over the rounds (reset
// type 0); scripts reach it through Light.GetMainLight.
void StageManager::CreateMainLight() {
  BattleLightManager* module = LightModule();
  mainBattleLight_ = module != nullptr ? module->CreateLight(kLightPlacedByTransform) : nullptr;
  mainLight_ = mainBattleLight_ != nullptr ? mainBattleLight_->GetRecord() : nullptr;
  if (mainLight_ == nullptr) return;
  mainBattleLight_->SetName("MAIN");
  mainBattleLight_->SetOwner(0);
  mainLight_->type = kLightDirectional;
  mainLight_->direction = Vec4{0.3f, -0.8f, 0.5f, 0};
  mainLight_->color0 = Vec4{1, 1, 1, 1};
  mainLight_->attenuationMode = 16;
  mainLight_->groupMask = 0x11FF;
  // Passes the direction to the battle light as well, so the light and its record start out
  // agreeing.
  mainBattleLight_->SetDirection(mainLight_->direction);
}

void StageManager::CreateLensFlare() {
  lensFlare_ = new (std::nothrow) LensFlare();
  if (lensFlare_ == nullptr) return;
  // The flare keeps no textures when PackEntry finds no data for the "LENSFLARE.emb" entry.
  const int32_t entry = StageFindPackEntry(files_.pack, static_cast<uint32_t>(files_.packSize), "LENSFLARE.emb");
  uint32_t size = 0;
  const void* data = PackEntry(entry, &size);
  if (data != nullptr) lensFlare_->SetTextures(data, size);
}

const void* StageManager::PackEntry(int32_t index, uint32_t* size) const {
  *size = 0;
  if (files_.pack == nullptr || index < 0) return nullptr;
  EmbContainer pack(files_.pack, static_cast<uint32_t>(files_.packSize));
  // The index is bounds-checked against the container's count. An invalid container counts as
  // having no entries.
  if (!pack.IsValid() || static_cast<uint32_t>(index) >= pack.Count()) return nullptr;
  const uint8_t* data = pack.ItemData(index);
  if (data != nullptr) *size = pack.ItemSize(index);
  return data;
}

int32_t StageManager::PackEntryCount() const {
  if (files_.pack == nullptr) return 0;
  EmbContainer pack(files_.pack, static_cast<uint32_t>(files_.packSize));
  return pack.IsValid() ? static_cast<int32_t>(pack.Count()) : 0;
}

void StageManager::CreateScriptHost() {
  scriptHost_ = ScriptHost::Create();
  if (scriptHost_ == nullptr) return;
  QueueStageScriptLibraries(*scriptHost_);
}

// Runs a set-up script to its end on the loader thread. A script that fails to compile (the
// host refuses precompiled code too), raises an error, runs out of its memory (even when it
// caught the error) or is still waiting after the resume limit ends the load with a message
// naming it.
bool StageManager::RunSetupScript(int32_t entry) {
  // Without a host there is nothing to run, and the load goes on.
  if (scriptHost_ == nullptr) return true;
  uint32_t size = 0;
  const void* code = PackEntry(entry, &size);
  // "?" names the script in the message when the pack gives no item name.
  const char* name = "?";
  if (files_.pack != nullptr) {
    EmbContainer pack(files_.pack, static_cast<uint32_t>(files_.packSize));
    if (pack.IsValid() && entry < static_cast<int32_t>(pack.Count()) && pack.ItemName(entry) != nullptr) {
      name = pack.ItemName(entry);
    }
  }
  scriptHost_->Spawn(&setupThread_, "Setup", 1, 1);
  ScriptObject* script = scriptHost_->FindScript(setupThread_);
  const char* failure = nullptr;
  if (script == nullptr) {
    failure = "no script task";
  } else if (!ScriptHost::LoadScript(setupThread_, code != nullptr ? code : "", code != nullptr ? size : 0)) {
    failure = "does not compile";
  } else {
    int32_t resumes = 0;
    int32_t status = script->GetStatus();
    // Resumes until the script finishes, errors or reaches kStageSetupResumeLimit. A script still
    // waiting after that is reported as "did not finish".
    while (status != kScriptFinished && status != kScriptError && resumes < kStageSetupResumeLimit) {
      status = script->Resume();
      ++resumes;
    }
    // Memory is checked before status, so a script that caught its out-of-memory error and
    // finished still fails.
    if (script->RanOutOfMemory()) failure = "ran out of script memory";
    else if (status == kScriptError) failure = "raised an error";
    else if (status != kScriptFinished) failure = "did not finish";
  }
  // The set-up thread is killed whatever the outcome, and setupThread_ is cleared for the next
  // entry.
  scriptHost_->Kill(setupThread_);
  setupThread_ = 0;
  if (failure == nullptr) return true;
  std::snprintf(loadError_, sizeof loadError_, "stage set-up script \"%s\" %s", name, failure);
  // One byte longer than loadError_ so the newline fits; snprintf truncates rather than overflows.
  char line[sizeof loadError_ + 1];
  std::snprintf(line, sizeof line, "%s\n", loadError_);
  platform::OutputDebugString(line);
  loadResult_ = kStageSetupFailed;
  return false;
}

void StageManager::ResetParameters() {
  // Only the live blocks go back to the renderer's defaults: the staged copy keeps what earlier
  // stages staged, so a block this stage's scripts do not write starts with those values.
  PostEffectRenderer::Instance().ResetParameters();
  const float rim[6] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};
  std::memcpy(lightRim, rim, sizeof rim);
  ambientOcclusion = Vec4{0, 0, 0, 1};
  fog = StageFog{{0.7f, 0.6f, 0.5f, 1}, {0.5f, 0.6f, 0.7f, 1}, 0, 10.0f, 200.0f};
  for (int32_t i = 0; i < 2; ++i) shadows[i] = DefaultShadow(i);
  for (auto& set : hemisphere) {
    for (int32_t i = 0; i < 3; ++i) set[i] = kHemisphereDefaults[i];
  }
  PostEffectRenderer::Instance().params.shadowColor = Vec4{0.5f, 0.5f, 0.5f, 1.0f};
}

void StageManager::Start(const RoundStartInfo* info) {
  g_stage = this;
  // A null info or round 0 counts as a new match. Sounds restart, the stage clock resets, and
  // startCount_ goes back to -1 so the increment below makes it 0.
  const int32_t newMatch = info == nullptr || info->roundIndex == 0;
  if (newMatch) {
    if (sound_ != nullptr) {
      sound_->StopAll();
      sound_->StartAutoCues();
    }
    stageClock_ = 0;
    startCount_ = -1;
  }
  // The base matrix is rebuilt at every round start, so baseTranslation and baseAngles written
  // between rounds take effect here. Stage objects and the base object restart with it.
  ApplyBaseTransform();
  BattleSystem& battle = BattleSystem::Instance();
  // Fluctuating forces draw from generators of their own, seeded here on the main thread.
  if (forces_ != nullptr) forces_->Seed(battle.GetRandom()->NextUInt());
  if (TaskList* list = battle.GetTaskList(0)) {
    // Each task's data slot holds this manager's pointer, which the static callbacks read back. A
    // failed AddTask leaves that task unregistered for the round.
    if (list->AddTask(&updateTask_, kKeyStageUpdate, kStageTaskGroup, 257)) {
      list->SetTaskName(&updateTask_, "STAGE MAIN");
      list->SetTaskCallback(&updateTask_, &UpdateTask);
      if (void** slot = static_cast<void**>(list->GetTaskData(&updateTask_))) *slot = this;
    }
  }
  if (TaskList* list = battle.GetTaskList(1)) {
    if (list->AddTask(&renderTask_, kKeyStageRender, kStageTaskGroup, 258)) {
      list->SetTaskName(&renderTask_, "STAGE MAIN");
      list->SetTaskCallback(&renderTask_, &RenderTask);
      if (void** slot = static_cast<void**>(list->GetTaskData(&renderTask_))) *slot = this;
    }
  }
  ++startCount_;
  roundClock_ = 0;
  // Effects created since LoadFiles held their starts; from here they start in their first update.
  if (effects_ != nullptr) effects_->HoldStarts(false);
  InstallHooks();
  StagePostEffects::Instance().started = 1;
  StagePostEffects::Instance().ApplyStaged();
}

// Static callback: it finds the manager through the task's data slot on list 0. A null slot or
// pointer makes the frame's update a no-op. RenderTask does the same on list 1.
void StageManager::UpdateTask(TaskHandle* handle) {
  TaskList* list = BattleSystem::Instance().GetTaskList(0);
  void** slot = list != nullptr ? static_cast<void**>(list->GetTaskData(handle)) : nullptr;
  if (slot != nullptr && *slot != nullptr) static_cast<StageManager*>(*slot)->Update();
}

void StageManager::RenderTask(TaskHandle* handle) {
  TaskList* list = BattleSystem::Instance().GetTaskList(1);
  void** slot = list != nullptr ? static_cast<void**>(list->GetTaskData(handle)) : nullptr;
  if (slot != nullptr && *slot != nullptr) static_cast<StageManager*>(*slot)->RenderMain();
}

void StageManager::Stop() {
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  for (DrawHook hook : {kHookReflection, kHookRefraction, kHookBgShadowReceiver, kHookBgShadowCaster,
                        kHookNonVelocity, kHookLensFlare}) {
    post.hooks[hook] = nullptr;
  }
  StagePostEffects::Instance().started = 0;
  if (effects_ != nullptr) effects_->RemoveTemporary();
  for (int32_t k = 0; k < 2; ++k) {
    if (TaskList* list = BattleSystem::Instance().GetTaskList(k)) {
      // Releases this stage's tasks of kStageTaskGroup matching attribute 256 on both lists, then
      // forgets the handles.
      list->ReleaseTasksByMask(kStageTaskGroup, 256, TaskMatchMode::kAnyAttribute);
    }
  }
  updateTask_ = nullptr;
  renderTask_ = nullptr;
}

void StageManager::Unload() {
  StagePostEffects::Instance().started = 0;
  // With none of these objects present there was no load, so the parameter reset, the deletions
  // and the JobScheduler Stop (paired with Start in LoadFiles) are skipped.
  if (texturePool_ == nullptr && objects_ == nullptr && scriptHost_ == nullptr && effects_ == nullptr) return;
  ResetParameters();
  DeleteSubObjects();
  JobScheduler::Instance().Stop();
}

void StageManager::DeleteSubObjects() {
  // Deleting the controller halts and stops its voices and unloads both cue sheets. A battle may
  // end before its ambience has faded: that voice stops first, so none plays the sheet as it goes.
  if (sound_ != nullptr) StopAmbienceVoice();
  delete sound_;
  sound_ = nullptr;
  delete textureList_;
  textureList_ = nullptr;
  // Effects give their texture lists back to the texture pool and may hold stage objects.
  delete effects_;
  effects_ = nullptr;
  // The base object leaves objects_ before it and objects_ are deleted, so objects_ never holds a
  // deleted handle.
  if (baseObject_ != nullptr) {
    if (objects_ != nullptr) objects_->RemoveHandle(baseObject_);
    delete baseObject_;
    baseObject_ = nullptr;
  }
  delete objects_;
  objects_ = nullptr;
  // The script host goes after the effects and objects its scripts created.
  if (scriptHost_ != nullptr) ScriptHost::Destroy(scriptHost_);
  scriptHost_ = nullptr;
  delete coli_;
  coli_ = nullptr;
  delete forces_;
  forces_ = nullptr;
  delete signals_;
  signals_ = nullptr;
  delete texturePool_;
  texturePool_ = nullptr;
  if (lensFlare_ != nullptr) lensFlare_->Delete();
  lensFlare_ = nullptr;
  // The light module owns the main light; a stage that unloads while the module still holds it
  // gives it back, so that loading stages again does not use up the light records.
  BattleLightManager* module = LightModule();
  // Only a light the module still lists is removed, so a light already removed is never removed
  // twice.
  if (mainBattleLight_ != nullptr && module != nullptr && module->HasLight(mainBattleLight_)) {
    module->RemoveLight(mainBattleLight_);
  }
  mainBattleLight_ = nullptr;
  mainLight_ = nullptr;
}

void StageManager::Notify(int32_t event, intptr_t a, void* b) {
  // The unsigned cast turns negative events into large values, so both negatives and events above
  // 12 are dropped.
  if (signals_ == nullptr || static_cast<uint32_t>(event) > 12) return;
  StageRecordBattleEvent(signals_, static_cast<uint32_t>(event), reinterpret_cast<const void*>(a),
                         static_cast<BattleObject*>(b));
}

StageObject* StageManager::GetStageBase() {
  // Created on first request and seeded from the battle's generator. If objects_ refuses it, it is
  // deleted and a later call tries again.
  if (baseObject_ == nullptr && objects_ != nullptr) {
    baseObject_ = new (std::nothrow) StageObject(this, BattleSystem::Instance().GetRandom()->NextUInt());
    if (baseObject_ == nullptr) return nullptr;
    if (objects_->AddHandle(baseObject_) == 0) {
      delete baseObject_;
      baseObject_ = nullptr;
      return nullptr;
    }
    baseObject_->SetAttributes(baseObject_->GetAttributes() & ~kObjMergeLights);
    baseObject_->SetGroupMask(kGroupBase);
  }
  return baseObject_;
}

void StageManager::ApplyBaseTransform() {
  Mat44 translation, rotation;
  Mat44Identity(translation);
  translation.m[3][0] = baseTranslation.x;
  translation.m[3][1] = baseTranslation.y;
  translation.m[3][2] = baseTranslation.z;
  Mat44RotationXYZ(rotation, baseAngles.x, baseAngles.y, baseAngles.z);
  // The base matrix is the translation times the rotation; its inverse is kept alongside it for
  // the reverse mapping.
  Mat44Multiply(baseMatrix_, translation, rotation);
  Mat44Inverse(inverseBaseMatrix_, baseMatrix_);
  if (baseObject_ != nullptr) baseObject_->Restart();
  if (objects_ != nullptr) objects_->RestartAll();
  // The light module and the lens flare follow the new base matrix.
  if (BattleLightManager* module = LightModule()) module->SetTransform(&baseMatrix_);
  PlaceLensFlare();
}

void StageManager::PlaceLensFlare() {
  if (lensFlare_ != nullptr) TransformPoint4(baseMatrix_, lensFlarePosition_, lensFlare_->lightPosition);
}

int32_t StageManager::GetAreaAt(const Vec4& position) const {
  for (int32_t i = 0; i < separatorCount; ++i) {
    // The first separator whose [min, max] holds x wins. With (-5, 0, id 1) and (0, 5, id 2), x =
    // 0 gives 1, and an x outside all of them gives area 0.
    if (separators[i].min <= position.x && position.x <= separators[i].max) return separators[i].id;
  }
  return 0;
}

void StageManager::ComputeForce(const Vec4* position, Vec4* out, uint32_t groupMask) const {
  if (out == nullptr) return;
  // A null out is left unwritten. A null position or a missing pool gives zero force.
  if (forces_ == nullptr || position == nullptr) {
    *out = Vec4{0, 0, 0, 0};
    return;
  }
  forces_->ComputeForce(groupMask, *position, out);
}

CollisionBox* StageManager::GetCollisionBoxes() const { return coli_ != nullptr ? coli_->FirstActiveBox() : nullptr; }

Vec4 StageManager::StageForceAt(const Vec4& position) {
  Vec4 out;
  // Only forces in the stage group act on the stage's own effects.
  ComputeForce(&position, &out, kForceGroupStage);
  return out;
}

StageForce* StageManager::CreateForce() { return forces_ != nullptr ? forces_->Create() : nullptr; }

void StageManager::ReleaseForce(StageForce* force) {
  // Same as Force.Release: the flag alone, with the record dropped in the pool's next Update.
  if (forces_ != nullptr && force != nullptr) force->flags |= kForceReleased;
}

void StageManager::PlayStageSound(int32_t channel, int32_t cue, const Vec4* position, float pan) {
  if (sound_ == nullptr) return;
  const int32_t area = position != nullptr ? GetAreaAt(*position) : 0;
  sound_->PlayPositional(channel, cue, area, pan);
}

int32_t StageManager::AddSeparator(int32_t id, float min, float max) {
  // A full table refuses the separator and returns 0.
  if (separatorCount >= kSeparatorCapacity) return 0;
  separators[separatorCount++] = StageSeparator{min, max, id};
  return 1;
}

void StageManager::SpawnScript(int32_t entry, const char* name) {
  if (scriptHost_ == nullptr || entry < 0) return;
  uint32_t size = 0;
  const void* code = PackEntry(entry, &size);
  uint32_t handle = 0;
  // The handle starts at 0, so a failed Spawn loads nothing. Unlike set-up scripts, these threads
  // keep running after the call.
  scriptHost_->Spawn(&handle, name, 1, 256);
  if (handle != 0) ScriptHost::LoadScript(handle, code != nullptr ? code : "", code != nullptr ? size : 0);
}

// -1 asks for the battle's frame step rather than a player's.
float StageManager::FrameStep() { return BattleSystem::Instance().GetPlayerFrameStepF(-1); }

bool StageManager::LookTarget(Vec4* out) {
  BattleSystem& battle = BattleSystem::Instance();
  Vec4 sum{0, 0, 0, 0};
  int32_t count = 0;
  // Averages point 3 of each character present. For example, (0, 1, 2) and (2, 1, 0) give (1, 1,
  // 1). With no characters it returns zeros and false.
  for (int32_t p = 0; p < battle.GetPlayerCount(); ++p) {
    Character* character = battle.GetCharacter(p);
    if (character == nullptr) continue;
    Vec4AddInPlace(sum, *character->GetPointPosition(3));
    ++count;
  }
  if (count == 0) {
    *out = Vec4{0, 0, 0, 0};
    return false;
  }
  Vec4Scale(sum, 1.0f / static_cast<float>(count));
  *out = sum;
  return true;
}

bool StageManager::CameraEyeInterest(Vec4* eye, Vec4* interest) {
  Camera* camera = BattleSystem::Instance().GetCamera();
  if (camera == nullptr) return false;
  *eye = camera->eye;
  *interest = camera->interest;
  return true;
}

Vec4 StageManager::BattleBasePosition() { return *BattleSystem::Instance().GetBasePosition(); }

// The round drags on once it has run 600 frames without a decision.
StageReactionInputs StageManager::ReactionInputs() {
  constexpr Fixed kLateRound = FixedFromInt(600);
  StageReactionInputs inputs;
  inputs.signals = signals_;
  inputs.comboCount = comboCount_;
  inputs.frameStep = FrameStep();
  // Without a round judge, roundFinished and lateRound keep the values StageReactionInputs starts
  // with.
  if (RoundJudge* judge = BattleSystem::Instance().GetRoundJudge()) {
    Fixed time = 0;
    judge->GetAgglutinateTime(&time);
    inputs.roundFinished = judge->GetFinishKind() != 0 ? 1 : 0;
    // The round counts as late once the judge's time reaches 600 frames in fixed point.
    inputs.lateRound = time >= kLateRound ? 1 : 0;
  }
  return inputs;
}

#pragma once
// `kModuleStage`: the stage. Loads the battle's stage pack from the stage table, owns what the
// stage needs while the battle runs (objects, texture pool, battle signals, the main light, the
// lens flare, the script host and the lighting parameters), runs the stage's Lua scripts and
// advances everything once per frame in "STAGE MAIN", sharing the work with the worker jobs.
// Drawing happens in the render task and in six hooks of the post-effect passes.
#include <cstdint>

#include "battle/BattleModule.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageResourceSet.h"
#include "core/Mat44.h"
#include "core/Random.h"
#include "core/Vec4.h"

class GlobalShaderParams;
class LensFlare;
class LightSource;
class RenderContext;
class ScriptHost;
class BattleLight;
class CollisionBox;
class StageColiPool;
class StageEffectPool;
class StageForcePool;
class StageSoundController;
class StageObjectManager;
struct StageForce;
class StageSignalList;
class StageTexturePool;
class TextureList;
#include "core/Task.h"

constexpr uint32_t kKeyStageUpdate = 0x4000000;
constexpr uint32_t kKeyStageRender = 0x3000000;
constexpr uint32_t kStageTaskGroup = 16;
constexpr int32_t kStageJobScripts = 0x300000;
constexpr int32_t kStageJobBase = 0x310000;
constexpr int32_t kStageJobEffects = 0x320000;
constexpr int32_t kStageJobPools = 0x330000;

// Resumes a set-up script may take before the stage gives up on it (a script that waits for
// battle state would otherwise hold the loader for ever).
constexpr int32_t kStageSetupResumeLimit = 600;
// A set-up script failed or did not finish: the stage load reports this from IsReady.
constexpr int32_t kStageSetupFailed = static_cast<int32_t>(0x80000002u);

// What the ambience machine reads of the round each frame.
struct StageAmbienceInputs {
  int32_t phase = 15;
  int32_t finish = 0;     // the judge's finish kind
  uint32_t flags = 0;     // the judge's round flags
  bool decided = false;   // a round or match winner exists
  float step = 1.0f;      // the players' frame step
};

struct StageShadowProjection {
  Mat44 view;
  Mat44 projection;
  Vec4 eyeOffset;
  Vec4 targetOffset;
  float fov;
  float nearZ;
  float farZ;
  float warp1;
  float warp2;
  int32_t anchorMode;  // 1 follows the camera, 2 the origin, others the battle's base position
  float blur1;
  float blur2;
};

struct StageFog {
  Vec4 color1;
  Vec4 color2;
  int32_t enabled;
  float start;
  float end;
};

struct StageSeparator {
  float min;
  float max;
  int32_t id;
};

// The renderer's hemisphere and light-rim overrides (colours, blend factor); factor 0 leaves the
// stage's own values.
struct StageLightOverrides {
  Vec4 hemisphere[3] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  float hemisphereFactor = 0;
  Vec4 rim = {1, 1, 1, 0};
  float rimFactor = 0;
};
StageLightOverrides& StageOverrides();

class StageManager : public BattleModule, public StageObjectWorld {
 public:
  static constexpr int32_t kSeparatorCapacity = 8;

  StageManager();
  ~StageManager() override;
  StageManager(const StageManager&) = delete;
  StageManager& operator=(const StageManager&) = delete;

  void Load(const BattleSetup* setup) override;
  // 1 once loaded; kStageSetupFailed when a set-up script failed or never finished.
  int32_t IsReady() override { return loadResult_; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  // Battle events 0..12 of characters and effect objects; b is the sending BattleObject.
  void Notify(int32_t event, intptr_t a, void* b) override;

  // Loading from files already in memory (tests, benchmarks): the pack and cue sheets given.
  void LoadFiles(const StageFiles& files, int32_t stageId);
  const char* GetLoadError() const { return loadError_; }

  // Drawing (StageManagerRender.cpp).
  void DrawPass(int32_t kind, uint32_t drawFlags, uint32_t groupMask);
  void RenderMain();
  void DrawEffects(RenderContext& context);
  void ApplyHemisphereLight(int32_t set, GlobalShaderParams* block);
  void ApplyLightRim(GlobalShaderParams* block);
  virtual void ApplyAmbientOcclusion(GlobalShaderParams* block);
  virtual void ApplyFog(GlobalShaderParams* block);
  void ComputeShadowProjections();
  void GetShadowMatrices(int32_t index, Mat44* view, Mat44* projection) const;
  void GetShadowDepthRange(int32_t index, float* a, float* b) const;
  // The fog after dimming, and the stage colour, for the dim level d.
  void DimmedFog(StageFog* fog, Vec4* stageColor) const;

  // Per frame (StageManagerUpdate.cpp).
  void Update();
  void RunScriptJob();
  void RunPoolJob();
  void RunEffectJob();
  void UpdateAmbience();
  void StepAmbience(const StageAmbienceInputs& in);
  void PlayAmbienceCue(int32_t cue);
  void StopAmbienceVoice();

  int32_t GetAreaAt(const Vec4& position) const;
  // The first active box of the collision volumes (the passes walk on with NextActive); null
  // without a pool.
  CollisionBox* GetCollisionBoxes() const;
  StageColiPool* GetColi() const { return coli_; }
  // Force fields. ComputeForce only reads the forces, so the characters' and the effects' jobs
  // may call it at the same time; the forces change in the script job and the pool job only.
  // out = the sum of the forces sharing a bit with groupMask at position (zero without a pool).
  void ComputeForce(const Vec4* position, Vec4* out, uint32_t groupMask) const;
  // A new force with its defaults; null when 32 are in use or there is no pool.
  StageForce* CreateForce();
  // The pool drops the force in its next update; evaluations ignore it at once.
  void ReleaseForce(StageForce* force);
  StageForcePool* GetForces() const { return forces_; }
  StageSoundController* GetSound() const { return sound_; }
  // The particle effects the scripts started (null before Load).
  StageEffectPool* GetEffects() const { return effects_; }
  void PlayStageSound(int32_t channel, int32_t cue, const Vec4* position, float pan);
  int32_t AddSeparator(int32_t id, float min, float max);
  virtual void SetDimLevel(float level) { dimLevel_ = level; }
  float GetDimLevel() const { return dimLevel_; }
  virtual void SetDrawMask(int32_t mask) { drawMask_ = static_cast<uint32_t>(mask); }
  uint32_t GetDrawMask() const { return drawMask_; }
  void SetComboCount(int32_t count) { comboCount_ = count; }
  int32_t GetComboCount() const { return comboCount_; }
  float GetGroundRotation() const { return groundRotation_; }
  void SetGroundRotation(float radians) { groundRotation_ = radians; }
  void SetLensFlarePosition(const Vec4& p) { lensFlarePosition_ = p; }
  void GetLensFlarePosition(Vec4* out) const { *out = lensFlarePosition_; }
  LensFlare* GetLensFlare() const { return lensFlare_; }
  TextureList* GetTextureList() const { return textureList_; }

  // Base transform: translation then rotation.
  void ApplyBaseTransform();
  // The flare's light position: the flare position in stage space carried by the base matrix.
  void PlaceLensFlare();
  void CopyBaseMatrix(Mat44* out) const { *out = baseMatrix_; }
  void CopyInverseBaseMatrix(Mat44* out) const { *out = inverseBaseMatrix_; }
  void ResetParameters();

  // StageObjectWorld.
  const Mat44& BaseMatrix() override { return baseMatrix_; }
  const Mat44& InverseBaseMatrix() override { return inverseBaseMatrix_; }
  uint32_t DrawMask() override { return drawMask_; }
  float FrameStep() override;
  bool LookTarget(Vec4* out) override;
  bool CameraEyeInterest(Vec4* eye, Vec4* interest) override;
  Vec4 BattleBasePosition() override;
  StageTexturePool* TexturePool() override { return texturePool_; }
  StageReactionInputs ReactionInputs() override;
  Vec4 StageForceAt(const Vec4& position) override;

  // The base object, made on first request (by the Object library).
  StageObject* GetStageBase();
  StageObject* GetBaseObject() const { return baseObject_; }
  StageObjectManager* GetObjects() const { return objects_; }
  StageSignalList* GetSignals() const { return signals_; }
  ScriptHost* GetScriptHost() const { return scriptHost_; }
  Random& GetScriptRandom() { return scriptRandom_; }
  const StageFiles& GetFiles() const { return files_; }
  int32_t GetStageId() const { return stageId_; }
  // The stage id without loading a stage (tests of what depends on the stage).
  void SetStageId(int32_t id) { stageId_ = id; }
  float GetStageClock() const { return stageClock_; }
  float GetRoundClock() const { return roundClock_; }
  int32_t GetStartCount() const { return startCount_; }
  LightSource* GetMainLight() const { return mainLight_; }
  // The battle light "MAIN" the stage made (null without the light module).
  BattleLight* GetMainBattleLight() const { return mainBattleLight_; }
  // The pack entry's data and size; null and 0 for an index outside the pack or no data.
  const void* PackEntry(int32_t index, uint32_t* size) const;
  int32_t PackEntryCount() const;
  // Runs one more script task from a pack entry ("Setup.CreateScript").
  void SpawnScript(int32_t entry, const char* name);

  // Stage parameters the Setup library writes.
  Vec4 baseTranslation;
  Vec4 baseAngles;
  StageShadowProjection shadows[2];
  Vec4 hemisphere[3][3];
  StageFog fog;
  float lightRim[6];
  Vec4 ambientOcclusion;
  StageSeparator separators[kSeparatorCapacity];
  int32_t separatorCount = 0;
  float ambienceLevel = 0;
  int32_t ambienceState = -1;
  int32_t ambienceStep = 0;

 private:
  // Tests of the state digest set the fields it reads one at a time.
  friend class BattleStateAccess;

  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void CreateSubObjects();
  void CreateMainLight();
  void CreateLensFlare();
  void CreateScriptHost();
  bool RunSetupScript(int32_t entry);
  void InstallHooks();
  void DeleteSubObjects();

  Mat44 baseMatrix_;
  Mat44 inverseBaseMatrix_;
  StageFiles files_ = {};
  StageObject* baseObject_ = nullptr;
  StageObjectManager* objects_ = nullptr;
  LightSource* mainLight_ = nullptr;
  BattleLight* mainBattleLight_ = nullptr;
  StageTexturePool* texturePool_ = nullptr;
  StageSignalList* signals_ = nullptr;
  StageColiPool* coli_ = nullptr;
  StageForcePool* forces_ = nullptr;
  StageEffectPool* effects_ = nullptr;
  StageSoundController* sound_ = nullptr;
  ScriptHost* scriptHost_ = nullptr;
  uint32_t setupThread_ = 0;
  int32_t stageId_ = -1;
  float stageClock_ = 0;
  float roundClock_ = 0;
  int32_t startCount_ = -1;
  TextureList* textureList_ = nullptr;
  uint32_t drawMask_ = 15;
  float dimLevel_ = 0;
  LensFlare* lensFlare_ = nullptr;
  Vec4 lensFlarePosition_ = {0, 0, 0, 1};
  int32_t comboCount_ = 0;
  float groundRotation_ = 0;
  Random scriptRandom_;
  int32_t loadResult_ = 1;
  char loadError_[96] = {};
  TaskHandle updateTask_ = nullptr;
  TaskHandle renderTask_ = nullptr;
  int32_t ambienceVoice_ = -1;
};

// The running stage (`kModuleStage`), or null.
StageManager* CurrentStage();
BattleModule* CreateStageManager();

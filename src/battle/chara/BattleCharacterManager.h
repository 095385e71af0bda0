#pragma once
// `kModuleCharacters` as the running battle has it: builds one BattleCharacter per player of the
// setup on the loader thread, registers the character tasks of the update and render lists,
// runs each frame's character work in a fixed order (the per-character routines as jobs on the
// job scheduler's workers), installs the character draw hooks of the post-effect passes and
// plays the characters' parts of the round flow.
#include <cstdint>

#include "battle/chara/CharacterCollisionPasses.h"
#include "battle/chara/CharacterManager.h"

class BattleCharacter;
class RenderCore;
struct Job;
#include "core/Task.h"

constexpr int32_t kCharacterManagerMaxCharacters = 2;
constexpr uint32_t kCharacterTaskGroup = 4;
constexpr uint32_t kCharacterUpdateAttributes = 0x201;
constexpr uint32_t kCharacterRenderAttributes = 0x200;

// Job keys of "CHR ROUT": pose, interaction, attachments.
constexpr int32_t kJobKeyPose = 0;
constexpr int32_t kJobKeyInteraction = 1;
constexpr int32_t kJobKeyAttachment = 2;

class BattleCharacterManager final : public CharacterManager {
 public:
  static BattleModule* Create();
  ~BattleCharacterManager() override { Unload(); }

  void Load(const BattleSetup* setup) override;
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  void Notify(int32_t, intptr_t, void*) override {}

  int32_t GetCount() const { return count_; }
  Character* GetCharacter(int32_t i) override;
  BattleCharacter* GetBattleCharacter(int32_t i) const;
  BattleCharacter* GetCharacterInOrder(int32_t i) const;
  BattleCharacter* GetCharacterByPosition(int32_t i) const;
  void HandleEvent(int32_t event, int32_t* argument) override;

  // One frame's character work, step by step as the tasks run it.
  void PreCollision();
  void Collision();
  void Execute();
  void QueueJobs();
  void RunJobs();
  void RefreshOrder();
  void SortByPriority();
  void SortByPosition();
  void RunPoseJob(BattleCharacter* character);
  void RunInteractionJob();
  void RunAttachmentJob(BattleCharacter* character);

  // Drawing.
  static void OpenPass(uint32_t pass);
  void Draw();
  void DrawAlphaPlane();
  void DrawFlatShadows();
  void DrawShadowCasters();
  void DrawProps(BattleCharacter* c);
  void DrawPropShadows();

 private:
  static void PreCollisionTask(TaskHandle* handle);
  static void CollisionTask(TaskHandle* handle);
  static void ExecuteTask(TaskHandle* handle);
  static void QueueJobsTask(TaskHandle* handle);
  static void RunJobsTask(TaskHandle* handle);
  static void DrawTask(TaskHandle* handle);
  static void DrawItemTask(TaskHandle* handle);
  static void FlatShadowTask(TaskHandle* handle);
  static void AlphaPlaneTask(TaskHandle* handle);
  static void PoseJob(Job* job);
  static void InteractionJob(Job* job);
  static void AttachmentJob(Job* job);
  static void CharaShadowHook(RenderCore& core, void* data);
  static void BgShadowHook(RenderCore& core, void* data);
  static void FlatShadowViewHook(RenderCore& core, void* data);
  static void FlatShadowTextureHook(RenderCore& core, void* data);
  static void BlurHook(RenderCore& core, void* data);

  void RegisterTasks();
  void InstallHooks(bool install);
  void StartEntrance(int32_t player);
  void StartNeutral();
  void StartWinnerPose(int32_t player);
  void StartSoloPose(int32_t player, int32_t script, bool toStart);
  void ShowWithScript(BattleCharacter* character, int32_t script);
  void HideForPose(BattleCharacter* character);
  void MoveToStart(BattleCharacter* character, int32_t i);
  void SetPoseRequest(int32_t player, int32_t script);

  BattleCharacter* characters_[kCharacterManagerMaxCharacters] = {};
  BattleCharacter* processingOrder_[kCharacterManagerMaxCharacters] = {};
  BattleCharacter* positionOrder_[kCharacterManagerMaxCharacters] = {};
  int32_t count_ = 0;
  int32_t loadedCount_ = 0;
  bool startedScheduler_ = false;
  bool inlineJobs_ = true;
  CharacterCollisionPasses passes_;
};

/*
 * Builds up to two BattleCharacter objects from the battle setup and drives each frame's character
 * work through tasks it registers in the update list (0) and the render list (1). Three arrays are
 * shared: characters_ by player index, processingOrder_ refilled from the battle's player order
 * and then sorted by priority, and positionOrder_ sorted left to right; passes_ is bound to the
 * latter two. Each frame runs pre-collision, the collision passes, Execute, then the pose,
 * interaction and attachment routines as scheduler jobs, or inline when no scheduler is running.
 * Load must come before Start, which registers tasks and installs the post-effect hooks; Stop
 * removes them, and Unload frees the characters. HandleEvent turns round-flow events into scripts,
 * visibility and start positions.
 */
#include "battle/chara/BattleCharacterManager.h"

#include <cstring>
#include <new>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterHitHandoff.h"
#include "battle/chara/CommandInterpreter.h"
#include "battle/chara/OptionPropSet.h"
#include "battle/modules/CommandManager.h"
#include "core/Job.h"
#include "core/JobScheduler.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/Renderer.h"
#include "platform/video/RenderStates.h"

namespace {

// HandleEvent ignores any event outside 0 to kEventCount - 1.
constexpr int32_t kEventCount = 12;
constexpr int32_t kStateMove = 16;
// For this character id, Execute lets the command interpreter toggle the script bank while control
// is enabled.
constexpr int32_t kCharacterToggleBank = 25;
// Only this character id gets the final-entrance partner script and the round-loss partner script.
constexpr int32_t kCharacterWithPartner = 16;
// Scripts of the round-flow poses.
constexpr int32_t kScriptEntrance = 600;
// StartEntrance uses the final scripts for entrance kind 2 and the special ones for kind 3; the
// partner script goes to the other character.
constexpr int32_t kScriptFinalEntrance = 664;
constexpr int32_t kScriptFinalPartner = 665;
constexpr int32_t kScriptSpecialEntrance = 680;
constexpr int32_t kScriptSpecialPartner = 681;
constexpr int32_t kScriptRoundWin = 608;
constexpr int32_t kScriptTimeOverWin = 616;
constexpr int32_t kScriptLoss = 624;
constexpr int32_t kScriptLossPartner = 625;
constexpr int32_t kScriptMatchWin = 632;
// The solo poses use this script and the next two: continue count, continue accepted, game over.
constexpr int32_t kScriptSoloFirst = 648;
// Attachment job: the point subset refreshed after the pose.
constexpr uint32_t kAttachmentPoints = 0xCD000008u;
constexpr uint32_t kReferencePointMask = 0x2000000u;
// The winner stays inside the battle area less its start distance (5.0 + 2.5 - 1.5).
constexpr float kWinnerLimitX = 6.0f;
// Characters whose x differ by less than this count as level in SortByPosition, and their previous
// x decides.
constexpr float kPositionTieEpsilon = 1.1920929e-7f;
// Given as the third stencil op while Draw draws the third models with the always-pass function.
constexpr uint32_t kStencilReplace = 3;

// RegisterTasks writes the manager into the first pointer-sized slot of the task data; with no
// data this returns null and the task does nothing.
BattleCharacterManager* ManagerOf(TaskHandle* handle) {
  void** slot = static_cast<void**>(GetTaskHandleData(handle));
  return slot != nullptr ? static_cast<BattleCharacterManager*>(*slot) : nullptr;
}

// A job's data: the manager and the character the job works on (null for the interaction).
struct JobData {
  BattleCharacterManager* manager;
  BattleCharacter* character;
};

// Reads the bytes that QueueJobs passed to AddJob back into a JobData with memcpy rather than
// through a cast pointer.
JobData JobDataOf(Job* job) {
  JobData data;
  std::memcpy(&data, job->data, sizeof(data));
  return data;
}

// Hooks get no manager pointer, so they look up the module registered as kModuleCharacters; null
// when none is registered.
BattleCharacterManager* HookManager() {
  return static_cast<BattleCharacterManager*>(BattleSystem::Instance().GetModule(kModuleCharacters));
}

}  // namespace

// With nothrow, an allocation failure returns null instead of throwing.
BattleModule* BattleCharacterManager::Create() { return new (std::nothrow) BattleCharacterManager(); }

// ---- lifecycle ----

void BattleCharacterManager::Load(const BattleSetup* setup) {
  // Unload runs first, so loading again frees the previous characters; a null setup leaves the
  // manager empty.
  Unload();
  if (setup == nullptr) return;
  // The count is capped at kCharacterManagerMaxCharacters: a setup with 3 players loads 2.
  const int32_t count = setup->playerCount < kCharacterManagerMaxCharacters ? setup->playerCount
                                                                            : kCharacterManagerMaxCharacters;
  for (int32_t i = 0; i < count; ++i) {
    BattleCharacter* character = new (std::nothrow) BattleCharacter(i);
    // If an allocation fails, loading stops, but count_ still takes the full count; every loop
    // skips the null slots left behind.
    if (character == nullptr) break;
    character->Setup(setup);
    characters_[i] = character;
  }
  loadedCount_ = count_ = count;
  // Opponents are linked only when exactly two characters exist.
  if (count_ == 2 && characters_[0] != nullptr && characters_[1] != nullptr) {
    characters_[0]->SetOpponent(characters_[1]);
    characters_[1]->SetOpponent(characters_[0]);
  }
}

void BattleCharacterManager::Start(const RoundStartInfo* info) {
  // The round's player count is capped at loadedCount_; a null info or null setup gives 0.
  count_ = info != nullptr && info->setup != nullptr ? info->setup->playerCount : 0;
  if (count_ > loadedCount_) count_ = loadedCount_;
  if (info == nullptr) count_ = 0;
  for (int32_t i = 0; i < kCharacterManagerMaxCharacters; ++i) {
    // Both orders restart in player-index order, with slots past count_ set to null.
    processingOrder_[i] = positionOrder_[i] = i < count_ ? characters_[i] : nullptr;
  }
  // passes_ reads these arrays directly, so the later sorts are what the collision passes see.
  passes_.Bind(processingOrder_, positionOrder_, count_);
  JobScheduler& scheduler = JobScheduler::Instance();
  // The scheduler is started only if it is not already running, and the flag is set only when
  // Start returns nonzero. Unload stops only a scheduler this manager started.
  if (!scheduler.IsStarted()) startedScheduler_ = scheduler.Start() != 0;
  RegisterTasks();
  auto* commands = static_cast<CommandManager*>(BattleSystem::Instance().GetModule(kModuleCommands));
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* character = characters_[i];
    if (character == nullptr) continue;
    // Each character takes the command interpreter of its player index, or null when there is no
    // command module.
    character->SetCommandInterpreter(commands != nullptr ? commands->GetInterpreter(i) : nullptr);
    character->StartRound(info);
  }
  InstallHooks(true);
}

void BattleCharacterManager::Stop() {
  InstallHooks(false);
  for (int32_t k = 0; k < 2; ++k) {
    if (TaskList* list = BattleSystem::Instance().GetTaskList(k)) {
      // The update attributes 0x201 share the 0x200 bit with the render attributes, so under
      // kAnyAttribute this mask releases the character tasks of both lists.
      list->ReleaseTasksByMask(kCharacterTaskGroup, kCharacterRenderAttributes, TaskMatchMode::kAnyAttribute);
    }
  }
}

void BattleCharacterManager::Unload() {
  for (BattleCharacter*& character : characters_) {
    if (character == nullptr) continue;
    // Resources are released before the delete, and each slot is nulled so a second Unload (for
    // example from the destructor) skips it.
    character->ReleaseResources();
    delete character;
    character = nullptr;
  }
  for (int32_t i = 0; i < kCharacterManagerMaxCharacters; ++i) processingOrder_[i] = positionOrder_[i] = nullptr;
  count_ = loadedCount_ = 0;
  passes_.Bind(processingOrder_, positionOrder_, 0);
  if (startedScheduler_) {
    JobScheduler::Instance().Stop();
    startedScheduler_ = false;
  }
}

BattleCharacter* BattleCharacterManager::GetBattleCharacter(int32_t i) const {
  // The bound is count_, not loadedCount_, so a loaded character outside this round's count is not
  // returned.
  return i >= 0 && i < count_ ? characters_[i] : nullptr;
}

Character* BattleCharacterManager::GetCharacter(int32_t i) { return GetBattleCharacter(i); }

BattleCharacter* BattleCharacterManager::GetCharacterInOrder(int32_t i) const {
  return i >= 0 && i < count_ ? processingOrder_[i] : nullptr;
}

BattleCharacter* BattleCharacterManager::GetCharacterByPosition(int32_t i) const {
  return i >= 0 && i < count_ ? positionOrder_[i] : nullptr;
}

// ---- tasks ----

void BattleCharacterManager::RegisterTasks() {
  struct TaskSpec {
    int32_t list;
    uint32_t key;
    const char* name;
    void (*callback)(TaskHandle*);
  };
  // List 0 entries get the update attributes and list 1 entries the render attributes; the
  // function pointer becomes the task callback.
  static constexpr TaskSpec kTasks[] = {
      {0, 0x2000000, "CHR PRECOLI", &PreCollisionTask}, {0, 0x2200000, "CHR COLI", &CollisionTask},
      {0, 0x2300000, "CHR EXEC", &ExecuteTask},         {0, 0x2500000, "CHR ROUT", &QueueJobsTask},
      {0, 0x2F00000, "CHR SYNC", &RunJobsTask},         {1, 0x5000000, "CHR DRAW", &DrawTask},
      {1, 0x5400000, "CHR DRAW ITEM", &DrawItemTask},   {1, 0x5300000, "CHR DRAW", &FlatShadowTask},
      {1, 0x5000000, "CHR ALPHA PLANE", &AlphaPlaneTask},
  };
  for (const TaskSpec& spec : kTasks) {
    TaskList* list = BattleSystem::Instance().GetTaskList(spec.list);
    if (list == nullptr) continue;
    TaskHandle handle = nullptr;
    const uint32_t attributes = spec.list == 0 ? kCharacterUpdateAttributes : kCharacterRenderAttributes;
    // If a task cannot be added it is skipped, and the remaining tasks are still registered.
    if (list->AddTask(&handle, spec.key, kCharacterTaskGroup, attributes) == nullptr) continue;
    list->SetTaskName(&handle, spec.name);
    list->SetTaskCallback(&handle, spec.callback);
    // This is the slot that ManagerOf reads when the task runs.
    if (void** slot = static_cast<void**>(list->GetTaskData(&handle))) *slot = this;
  }
}

void BattleCharacterManager::PreCollisionTask(TaskHandle* handle) {
  if (BattleCharacterManager* m = ManagerOf(handle)) m->PreCollision();
}
void BattleCharacterManager::CollisionTask(TaskHandle* handle) {
  if (BattleCharacterManager* m = ManagerOf(handle)) m->Collision();
}
void BattleCharacterManager::ExecuteTask(TaskHandle* handle) {
  if (BattleCharacterManager* m = ManagerOf(handle)) m->Execute();
}
void BattleCharacterManager::QueueJobsTask(TaskHandle* handle) {
  if (BattleCharacterManager* m = ManagerOf(handle)) m->QueueJobs();
}
void BattleCharacterManager::RunJobsTask(TaskHandle* handle) {
  if (BattleCharacterManager* m = ManagerOf(handle)) m->RunJobs();
}
void BattleCharacterManager::DrawTask(TaskHandle* handle) {
  if (BattleCharacterManager* m = ManagerOf(handle)) m->Draw();
}
// Items are drawn with their owners; the task only keeps its place in the list.
void BattleCharacterManager::DrawItemTask(TaskHandle*) {}
void BattleCharacterManager::FlatShadowTask(TaskHandle* handle) {
  if (BattleCharacterManager* m = ManagerOf(handle)) m->DrawFlatShadows();
}
void BattleCharacterManager::AlphaPlaneTask(TaskHandle* handle) {
  if (BattleCharacterManager* m = ManagerOf(handle)) m->DrawAlphaPlane();
}

// ---- one frame ----

void BattleCharacterManager::RefreshOrder() {
  BattleSystem& battle = BattleSystem::Instance();
  for (int32_t i = 0; i < count_; ++i) {
    const int32_t player = battle.GetOrderedPlayerIndex(i);
    processingOrder_[i] = player >= 0 && player < count_ ? characters_[player] : nullptr;
  }
}

void BattleCharacterManager::PreCollision() {
  RefreshOrder();
  // In two loops, every character saves its previous transforms before any character's timers
  // advance.
  for (int32_t i = 0; i < count_; ++i) {
    if (processingOrder_[i] != nullptr) processingOrder_[i]->SavePreviousTransforms();
  }
  for (int32_t i = 0; i < count_; ++i) {
    if (processingOrder_[i] != nullptr) processingOrder_[i]->AdvanceTimers();
  }
}

void BattleCharacterManager::Collision() {
  passes_.StageVolumePass();
  passes_.ProjectileClashPass();
  passes_.AttackPass();
  passes_.CharacterClashPass();
  passes_.StageBodyPass();
}

namespace {

// Scores from 0 to 2: one point for state kinds 21 to 24 and one for being stopped. A stopped
// character in kind 22 scores 2; a moving one in kind 5 scores 0.
int32_t PriorityScore(BattleCharacter* c) {
  const int32_t kind = c->GetStateKind();
  return (kind >= 21 && kind <= 24 ? 1 : 0) + (c->IsStopped() ? 1 : 0);
}

}  // namespace

void BattleCharacterManager::SortByPriority() {
  // A character scoring lower than an earlier one moves in front of it (stable otherwise).
  for (int32_t i = 1; i < count_; ++i) {
    BattleCharacter* c = processingOrder_[i];
    if (c == nullptr) continue;
    int32_t j = i;
    while (j > 0 && processingOrder_[j - 1] != nullptr && PriorityScore(c) < PriorityScore(processingOrder_[j - 1])) {
      processingOrder_[j] = processingOrder_[j - 1];
      --j;
    }
    processingOrder_[j] = c;
  }
}

// Each step runs over every character before the next step starts, so all hit reactions are
// applied before any hit result. The priority sort comes before the later steps.
void BattleCharacterManager::Execute() {
  BattleCharacter* const* order = processingOrder_;
  auto each = [&](auto&& step) {
    for (int32_t i = 0; i < count_; ++i) {
      if (order[i] != nullptr) step(order[i]);
    }
  };
  each([](BattleCharacter* c) { c->ComputeSideToFace(); });
  each([](BattleCharacter* c) { CharacterApplyHitReaction(c); });
  each([](BattleCharacter* c) { CharacterApplyHitResult(c); });
  SortByPriority();
  each([](BattleCharacter* c) { c->UpdateRecoveryEstimate(); });
  each([](BattleCharacter* c) {
    // A stopped character skips its state update but still takes the remaining steps.
    if (!c->IsStopped()) c->UpdateState();
  });
  each([](BattleCharacter* c) {
    CommandInterpreter* interpreter = c->GetCommandInterpreter();
    // A character without a command interpreter skips starting moves, releasing holds and the bank
    // toggle.
    if (interpreter == nullptr) return;
    c->TryStartMove();
    c->UpdateHoldRelease();
    if (c->GetCharacterId() == kCharacterToggleBank && c->IsControlEnabled() > 0) {
      c->SetScriptBank(interpreter->UpdateToggle(c->GetScriptBank()));
    }
  });
  each([](BattleCharacter* c) { c->StartQueuedMove(); });
  each([](BattleCharacter* c) { c->UpdateVulnerability(); });
  each([](BattleCharacter* c) {
    const Fixed dt = c->GetTimeStep();
    if (!c->IsStopped()) c->StepMovement(dt);
    // Movement depends on IsStopped, and the script depends on a separate script stop, so either
    // can run without the other; the colour fade always updates.
    if (!c->IsStoppedForScript()) c->AdvanceScript(dt);
    c->UpdateColorFade();
  });
}

void BattleCharacterManager::QueueJobs() {
  JobScheduler& scheduler = JobScheduler::Instance();
  // inlineJobs_ is decided here each frame, and RunJobs depends on it, so the CHR ROUT task must
  // run before CHR SYNC.
  inlineJobs_ = !scheduler.IsStarted();
  if (inlineJobs_) return;
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* c = processingOrder_[i];
    if (c == nullptr) continue;
    const JobData data = {this, c};
    // Each character queues a pose job and an attachment job; the single interaction job queued
    // after the loop has a null character.
    scheduler.AddJob(kJobKeyPose, &PoseJob, &data, sizeof(data));
    scheduler.AddJob(kJobKeyAttachment, &AttachmentJob, &data, sizeof(data));
  }
  const JobData data = {this, nullptr};
  scheduler.AddJob(kJobKeyInteraction, &InteractionJob, &data, sizeof(data));
}

// Without a running scheduler the jobs run here, key group by key group.
void BattleCharacterManager::RunJobs() {
  // With the scheduler, RunQueued runs the queued jobs. Inline, the order follows the keys: every
  // pose, then the interaction, then every attachment.
  if (!inlineJobs_) {
    JobScheduler::Instance().RunQueued();
  } else {
    for (int32_t i = 0; i < count_; ++i) {
      if (processingOrder_[i] != nullptr) RunPoseJob(processingOrder_[i]);
    }
    RunInteractionJob();
    for (int32_t i = 0; i < count_; ++i) {
      if (processingOrder_[i] != nullptr) RunAttachmentJob(processingOrder_[i]);
    }
  }
  // Sounds the attachment jobs noted play here, on the main thread, in processing order.
  for (int32_t i = 0; i < count_; ++i) {
    if (processingOrder_[i] != nullptr) processingOrder_[i]->PlayQueuedPropVoices();
  }
}

void BattleCharacterManager::PoseJob(Job* job) {
  const JobData data = JobDataOf(job);
  data.manager->RunPoseJob(data.character);
}

void BattleCharacterManager::InteractionJob(Job* job) { JobDataOf(job).manager->RunInteractionJob(); }

void BattleCharacterManager::AttachmentJob(Job* job) {
  const JobData data = JobDataOf(job);
  data.manager->RunAttachmentJob(data.character);
}

void BattleCharacterManager::RunPoseJob(BattleCharacter* c) {
  // A character held by its opponent takes the opponent's facing before its pose is built.
  if (c->IsHeldByOpponent() && c->GetOpponent() != nullptr) c->SetFacing(c->GetOpponent()->GetFacing());
  c->BuildPose();
  c->CopyPointMatrices(0xFFFFFFFFu);
  c->FollowThrowPartnerPrevious();
}

void BattleCharacterManager::SortByPosition() {
  // Relative positions are refreshed before any comparison, and previous positions are read for
  // ties.
  for (int32_t i = 0; i < count_; ++i) {
    if (positionOrder_[i] != nullptr) positionOrder_[i]->RefreshRelativePosition();
  }
  // Insertion sort by x, ascending. Example: c at 1.0 and the one before at 1.0 is a tie; if c was
  // previously at 0.5 and the other at 0.8, c moves left. A null slot stops the move.
  for (int32_t i = 1; i < count_; ++i) {
    BattleCharacter* c = positionOrder_[i];
    if (c == nullptr) continue;
    int32_t j = i;
    while (j > 0 && positionOrder_[j - 1] != nullptr) {
      BattleCharacter* before = positionOrder_[j - 1];
      const float dx = c->GetRelativePosition()->x - before->GetRelativePosition()->x;
      const bool tie = dx < kPositionTieEpsilon && dx > -kPositionTieEpsilon;
      const bool left = tie ? c->GetPreviousRelativePosition()->x < before->GetPreviousRelativePosition()->x : dx < 0.0f;
      if (!left) break;
      positionOrder_[j] = before;
      --j;
    }
    positionOrder_[j] = c;
  }
}

void BattleCharacterManager::RunInteractionJob() {
  // This runs between the pose and attachment jobs. It sorts by position first, and the area pass
  // runs both before and after the push boxes are resolved.
  SortByPosition();
  passes_.AreaPass();
  for (int32_t i = 0; i < count_; ++i) {
    if (positionOrder_[i] != nullptr) positionOrder_[i]->UpdatePushBoxes();
  }
  passes_.PushPass();
  passes_.AreaPass();
  passes_.PropPickupPass();
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* c = processingOrder_[i];
    if (c == nullptr) continue;
    c->FollowThrowPartner();
    c->BuildWorldMatrix();
    c->UpdatePoints(0xFFFFFFFFu);
    // Instant tracks run only for characters whose script is not stopped, after their script time
    // scale is reset to kFixedOne.
    if (!c->IsStoppedForScript()) {
      c->SetScriptTimeScale(kFixedOne);
      if (ActionScriptPlayer* player = c->GetScriptPlayer()) player->RunInstantTracks();
    }
    c->DriveCameraMotion();
    c->UpdateHudGauges();
  }
}

// Each dynamic step uses the character's own time step; the job ends by refreshing only the
// attachment point subset.
void BattleCharacterManager::RunAttachmentJob(BattleCharacter* c) {
  c->UpdateModel();
  c->UpdateDynamics(c->GetTimeStep());
  c->UpdateProps(c->GetTimeStep());
  c->UpdateSpecialValues(c->GetTimeStep());
  c->CommitPose();
  c->UpdateCentreOffset();
  c->UpdateBoxShapes();
  c->UpdateBodyBoxes();
  c->UpdateGroundAnchor();
  c->CopyPointMatrices(kAttachmentPoints);
  c->UpdatePoints(kAttachmentPoints);
}

// ---- round-flow events ----

void BattleCharacterManager::HandleEvent(int32_t event, int32_t* argument) {
  // The argument must be non-null. Its value is a player index for most events, and the control
  // value for kCharaEventControl.
  if (event < 0 || event >= kEventCount || argument == nullptr) return;
  const int32_t value = *argument;
  // target is null when the value is not a valid player index; the cases that use it then do
  // nothing.
  BattleCharacter* target = GetBattleCharacter(value);
  switch (event) {
    case kCharaEventControl:
      for (int32_t i = 0; i < count_; ++i) {
        // The same value goes to every character.
        if (characters_[i] != nullptr) characters_[i]->SetControlEnabled(value);
      }
      break;
    case kCharaEventEntrance:
      StartEntrance(value);
      break;
    case kCharaEventRoundStart:
      StartNeutral();
      break;
    case kCharaEventRoundWin:
      if (target != nullptr) {
        // The costume-specific win script is tried first. Costume 2 tries 610, and if the
        // character has no entry 610 it falls back to 608.
        const int32_t own = kScriptRoundWin + target->GetCostume();
        target->SetPendingPose(target->GetScriptEntry(own) != nullptr ? own : kScriptRoundWin, 0);
      }
      break;
    case kCharaEventRoundWinTimeOver:
      SetPoseRequest(value, kScriptTimeOverWin);
      break;
    case kCharaEventRoundLoss:
    case kCharaEventRoundLoss2:
      SetPoseRequest(value, kScriptLoss);
      break;
    case kCharaEventRoundLossVariant:
      // Only the partner character plays this script and has its knockout cleared; other
      // characters are left unchanged.
      if (target != nullptr && target->GetCharacterId() == kCharacterWithPartner) {
        target->SetPendingPose(kScriptLossPartner, 0);
        target->ClearKnockedOut();
      }
      break;
    case kCharaEventMatchWin:
      StartWinnerPose(value);
      break;
    case kCharaEventContinueCount:
      // Continue count and game over move everyone back to the start positions; continue accepted
      // leaves positions as they are.
      StartSoloPose(value, kScriptSoloFirst, true);
      break;
    case kCharaEventContinueAccepted:
      StartSoloPose(value, kScriptSoloFirst + 1, false);
      break;
    case kCharaEventGameOver:
      StartSoloPose(value, kScriptSoloFirst + 2, true);
      break;
    default:
      break;
  }
}

void BattleCharacterManager::SetPoseRequest(int32_t player, int32_t script) {
  if (BattleCharacter* c = GetBattleCharacter(player)) c->SetPendingPose(script, 0);
}

// Makes the character visible and plays the script as a sequence state with time scales of
// kFixedOne; a positive dynamics drive state is reset to 0.
void BattleCharacterManager::ShowWithScript(BattleCharacter* c, int32_t script) {
  c->SetInvisible(0);
  c->SetStateRequest(kStateSequence, 0, script, 0);
  c->SetTimeScales(kFixedOne);
  if (c->GetDynamicsDriveState() > 0) c->SetDynamicsDriveState(0);
}

// Makes the character invisible and freezes it with time scales of 0 in a sequence state whose
// script argument is 0.
void BattleCharacterManager::HideForPose(BattleCharacter* c) {
  c->SetInvisible(1);
  c->SetStateRequest(kStateSequence, 0, 0, 0);
  c->SetTimeScales(0);
}

void BattleCharacterManager::MoveToStart(BattleCharacter* c, int32_t i) {
  // Player 0 starts at x -1.5; any other index starts at +1.5.
  c->SetPosition(Vec4{i == 0 ? -1.5f : 1.5f, 0.0f, 0.0f, 1.0f});
}

void BattleCharacterManager::StartEntrance(int32_t player) {
  BattleCharacter* own = GetBattleCharacter(player);
  if (own == nullptr) return;
  const BattlePlayerSetup* setup = BattleSystem::Instance().GetPlayerSetup(player);
  // Without a player setup the entrance is kind 1. Kind 2 gives the other character a script only
  // when the owner is the partner character id; otherwise it is hidden.
  int32_t kind = setup != nullptr ? setup->entranceKind : 1;
  int32_t ownScript = kScriptEntrance;
  int32_t otherScript = -1;
  if (kind == 2) {
    ownScript = kScriptFinalEntrance;
    otherScript = own->GetCharacterId() == kCharacterWithPartner ? kScriptFinalPartner : -1;
  } else if (kind == 3) {
    ownScript = kScriptSpecialEntrance;
    otherScript = kScriptSpecialPartner;
  }
  // If the owner lacks the chosen script, everything falls back to kind 1: with kind 3 and no
  // entry 680, the owner plays 600 and the other character is hidden.
  if (own->GetScriptEntry(ownScript) == nullptr) {
    ownScript = kScriptEntrance;
    otherScript = -1;
    kind = 1;
  }
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* c = characters_[i];
    if (c == nullptr) continue;
    const int32_t script = c == own ? ownScript : otherScript;
    if (script < 0) {
      HideForPose(c);
      CharacterSpawnSystemEffect(c, 0);
    } else {
      ShowWithScript(c, script);
      c->SetBlendReset(1);
    }
    // Kind 1 places the characters on their sides and faces them by index; the other kinds put
    // both at the origin.
    if (kind == 1) {
      c->SetFacing(i);
      MoveToStart(c, i);
    } else {
      c->SetPosition(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    }
    // Points and previous transforms are refreshed right after the move, so both match the new
    // place.
    c->UpdatePoints(0xFFFFFFFFu);
    c->SavePreviousTransforms();
  }
}

// Returns every character to neutral at its start side: visible, blend reset, interpreter reset
// and time scales of kFixedOne.
void BattleCharacterManager::StartNeutral() {
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* c = characters_[i];
    if (c == nullptr) continue;
    c->SetInvisible(0);
    c->SetStateRequest(kStateNeutral, 0, -1, 0);
    c->SetBlendReset(1);
    c->SetFacing(i);
    MoveToStart(c, i);
    c->UpdatePoints(0xFFFFFFFFu);
    c->SavePreviousTransforms();
    if (c->GetDynamicsDriveState() > 0) c->SetDynamicsDriveState(0);
    c->ResetSmoothedCentre();
    if (CommandInterpreter* interpreter = c->GetCommandInterpreter()) interpreter->Reset();
    c->SetTimeScales(kFixedOne);
    c->StopVoiceUnlessThrowing();
    CharacterSpawnSystemEffect(c, 1);
  }
}

void BattleCharacterManager::StartWinnerPose(int32_t player) {
  const float limit = kWinnerLimitX;
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* c = characters_[i];
    if (c == nullptr) continue;
    if (i == player) {
      ShowWithScript(c, kScriptMatchWin);
      // Only the winner is clamped to the limit.
      c->ClampPositionX(limit);
    } else {
      HideForPose(c);
      // The others are hidden and their props re-initialised.
      c->InitProps();
    }
    CharacterSpawnSystemEffect(c, 1);
  }
}

void BattleCharacterManager::StartSoloPose(int32_t player, int32_t script, bool toStart) {
  for (int32_t i = 0; i < count_; ++i) {
    BattleCharacter* c = characters_[i];
    if (c == nullptr) continue;
    // Every character faces by its index, whether shown or hidden.
    c->SetFacing(i);
    if (i == player) {
      ShowWithScript(c, script);
    } else {
      HideForPose(c);
      c->InitProps();
    }
    if (toStart) {
      MoveToStart(c, i);
      c->UpdatePoints(0xFFFFFFFFu);
      c->SavePreviousTransforms();
    }
    CharacterSpawnSystemEffect(c, 1);
  }
}

// ---- drawing ----

// Each render pass opens a run of its own: the materials keep the key at these passes, so without
// a run the states and the first fighter's draw would land in whatever run was open before.
void BattleCharacterManager::OpenPass(uint32_t pass) {
  RenderContext& context = Renderer::Instance().Core().GetCurrentContext();
  context.SetSortPass(pass);
  context.CommitSortKey();
}

// Pass 7 enables the stencil and draws the third models with an always-pass test against 0xFF.
// Pass 8 draws the main models with a greater-equal test against 0xFE. Pass 10 turns the stencil
// off and resets it, and pass 11 opens a run for whatever draws next.
void BattleCharacterManager::Draw() {
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  OpenPass(7);
  context.SetColorWriteMask(15, 0);
  context.Writer().SetRenderState(platform::kRsStencilEnable, 1);
  context.SetStencilFunc(platform::kCmpAlways, 0xFF, 0xFFFFFFFFu, 0xFFFFFFFFu);
  context.SetStencilOps(platform::kStencilOpKeep, platform::kStencilOpKeep, kStencilReplace);
  // This decides whether props are drawn with the third models in pass 7 or with the main models
  // in pass 8.
  const bool propsLate = BattleSystem::Instance().IsMatchLimitForced() != 0;
  for (int32_t i = 0; i < count_; ++i) {
    if (characters_[i] == nullptr) continue;
    characters_[i]->DrawThirdModel();
    if (!propsLate) DrawProps(characters_[i]);
  }
  // The main models never cover what the third models drew.
  OpenPass(8);
  context.SetStencilFunc(platform::kCmpGreaterEqual, 0xFE, 0xFFFFFFFFu, 0xFFFFFFFFu);
  for (int32_t i = 0; i < count_; ++i) {
    if (characters_[i] == nullptr) continue;
    characters_[i]->DrawModelPass(7);
    if (propsLate) DrawProps(characters_[i]);
  }
  OpenPass(10);
  context.Writer().SetRenderState(platform::kRsStencilEnable, 0);
  context.SetStencilFunc(platform::kCmpAlways, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
  context.SetStencilOps(platform::kStencilOpKeep, platform::kStencilOpKeep, platform::kStencilOpKeep);
  OpenPass(11);
}

// The props that are off their character: drawn like the main model, without the colour-fade
// constants, which the character drawing does not write either.
void BattleCharacterManager::DrawProps(BattleCharacter* c) {
  if (OptionPropSet* props = c->GetOptionPropSet()) props->Draw();
}

// Characters without an option prop set are skipped.
void BattleCharacterManager::DrawPropShadows() {
  for (int32_t i = 0; i < count_; ++i) {
    OptionPropSet* props = characters_[i] != nullptr ? characters_[i]->GetOptionPropSet() : nullptr;
    if (props != nullptr) props->DrawShadow();
  }
}

void BattleCharacterManager::DrawShadowCasters() {
  for (int32_t i = 0; i < count_; ++i) {
    if (characters_[i] != nullptr) characters_[i]->DrawSecondModel();
  }
}


// The hooks and the flat shadows are the characters' while the module runs.
void BattleCharacterManager::InstallHooks(bool install) {
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  // Stop calls this with false, so the flat-shadow switch is cleared and every hook set here is
  // nulled.
  post.switches.flatShadow = install ? 1 : 0;
  post.hooks[kHookCharaShadow] = install ? &CharaShadowHook : nullptr;
  // This hook draws prop shadows as well as the characters' second models.
  post.hooks[kHookCharaShadowCaster] = install ? &BgShadowHook : nullptr;
  post.hooks[kHookFlatShadow] = install ? &FlatShadowViewHook : nullptr;
  post.hooks[kHookFlatShadowBlur] = install ? &FlatShadowTextureHook : nullptr;
  post.hooks[kHookVelocity] = install ? &BlurHook : nullptr;
}

void BattleCharacterManager::CharaShadowHook(RenderCore&, void*) {
  if (BattleCharacterManager* m = HookManager()) m->DrawShadowCasters();
}
void BattleCharacterManager::BgShadowHook(RenderCore&, void*) {
  if (BattleCharacterManager* m = HookManager()) {
    m->DrawShadowCasters();
    m->DrawPropShadows();
  }
}
// The velocity program compares each vertex's place in the current pose with its place in the
// previous one, so the previous pose's palette is uploaded beside the current one.
void BattleCharacterManager::BlurHook(RenderCore& core, void*) {
  BattleCharacterManager* m = HookManager();
  if (m == nullptr) return;
  // Only the previous-palette bit is put back to its earlier state after drawing; any other flag
  // bits changed while drawing are kept.
  const uint32_t kept = core.drawParams.flags;
  core.drawParams.flags |= kDrawPreviousPalette;
  m->DrawShadowCasters();
  core.drawParams.flags = (core.drawParams.flags & ~kDrawPreviousPalette) | (kept & kDrawPreviousPalette);
}

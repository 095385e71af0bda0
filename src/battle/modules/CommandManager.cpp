/*
 * Runs one command interpreter per player slot. Load builds each interpreter with its player kind,
 * this file's battle environment and the character's command data. Start adds the "CMD PRE" and
 * "CMD POST" tasks to task list 0 and restarts the interpreters; Stop releases this group's tasks
 * from lists 0 and 1. The pre task reads each taking-part pad into the net sync module and sends
 * the words. The post task takes both players' words back from it, passes them through the input
 * replay, and pushes them into each interpreter with the facing side and the scaled frame step.
 */
#include "battle/modules/CommandManager.h"

#include <new>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/InputReplay.h"
#include "battle/NetSyncManager.h"
#include "battle/chara/Character.h"
#include "battle/chara/CharacterDataManager.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "input/InputReader.h"

namespace {

constexpr int32_t kPlayerKindHuman = 0;
constexpr uint32_t kPadHaltFlags = 3;

}  // namespace

// ---- the battle's view for move selection ----

bool BattleCommandEnvironment::FillMoveContext(int32_t player, MoveContext* context) {
  Character* character = BattleSystem::Instance().GetCharacter(player);
  return character != nullptr && character->FillMoveContext(context);
}

int32_t BattleCommandEnvironment::GetOption(int32_t player, int32_t k) {
  return BattleSystem::Instance().GetPlayerOption(player, k);
}

int32_t BattleCommandEnvironment::IsFighting() { return BattleSystem::Instance().IsFighting(); }

int32_t BattleCommandEnvironment::IsCategory400Missing(int32_t player) {
  const BattlePlayerSetup* setup = BattleSystem::Instance().GetPlayerSetup(player);
  // With no player setup this reports 0.
  return setup != nullptr && setup->word120 < 0;
}

int32_t BattleCommandEnvironment::GetGuardKind(int32_t player) {
  Character* character = BattleSystem::Instance().GetCharacter(player);
  return character != nullptr ? character->GetGuardKind() : -1;
}

int32_t BattleCommandEnvironment::IsCrouching(int32_t player) {
  Character* character = BattleSystem::Instance().GetCharacter(player);
  return character != nullptr ? character->IsCrouchingNow() : 0;
}

int32_t BattleCommandEnvironment::IsRecoveryShort(int32_t player) {
  Character* character = BattleSystem::Instance().GetCharacter(player);
  return character != nullptr ? character->IsRecoveryShortNow() : 0;
}

int32_t BattleCommandEnvironment::GetModeSetting(int32_t k) { return BattleSystem::Instance().GetModeSetting(k); }

// ---- the module ----

BattleModule* CreateCommandManager() { return new (std::nothrow) CommandManager(); }

void CommandManager::Load(const BattleSetup* setup) {
  // Unloading first lets Load run again without leaking the earlier interpreters.
  Unload();
  if (setup == nullptr) return;
  CharacterDataManager* data = CharacterDataManager::Instance();
  for (int32_t i = 0; i < kCommandMaxPlayers; ++i) {
    const BattlePlayerSetup& block = setup->players[i];
    CommandInterpreter* interpreter = new (std::nothrow) CommandInterpreter();
    // On an allocation failure, count_ keeps only the interpreters already made, and
    // GetInterpreter returns null for the rest.
    if (interpreter == nullptr) break;
    interpreter->SetPlayer(i, block.playerKind);
    interpreter->SetEnvironment(&environment_);
    CharacterDataBlocks blocks;
    blocks.Clear();
    // If the blocks cannot be found, the interpreter keeps no command data.
    if (data->GetBlocks(&blocks, block.characterId, block.costume, block.colour) >= 0) {
      interpreter->SetCommandData(CommandData(blocks.Get(kBlockCommon6), blocks.Size(kBlockCommon6)));
    }
    interpreters_[count_++] = interpreter;
  }
}

void CommandManager::Start(const RoundStartInfo* info) {
  const BattleSetup* setup = info != nullptr ? info->setup : BattleSystem::Instance().GetSetup();
  if (TaskList* list = BattleSystem::Instance().GetTaskList(0)) {
    // The pre task's attribute is 0x401 without the LAN flag and 0x400 with it; the post task
    // always uses 0x401.
    const uint32_t preAttribute = (setup == nullptr || setup->lanFlag == 0) ? 0x401 : 0x400;
    if (list->AddTask(&preTask_, kKeyCommandPre, kCommandTaskGroup, preAttribute)) {
      list->SetTaskName(&preTask_, "CMD PRE");
      list->SetTaskCallback(&preTask_, &PreTask);
      // The task data slot holds this manager. PreTask and PostTask read it back and do nothing
      // when it is null.
      if (void** slot = static_cast<void**>(list->GetTaskData(&preTask_))) *slot = this;
    }
    if (list->AddTask(&postTask_, kKeyCommandPost, kCommandTaskGroup, 0x401)) {
      list->SetTaskName(&postTask_, "CMD POST");
      list->SetTaskCallback(&postTask_, &PostTask);
      if (void** slot = static_cast<void**>(list->GetTaskData(&postTask_))) *slot = this;
    }
  }
  for (int32_t i = 0; i < count_; ++i) interpreters_[i]->Restart();
}

void CommandManager::Stop() {
  // Releases this group's tasks from both lists, matching any of the attribute bits. The handles
  // are then cleared, so Start can add the tasks again.
  for (int32_t k = 0; k < 2; ++k) {
    if (TaskList* list = BattleSystem::Instance().GetTaskList(k)) {
      list->ReleaseTasksByMask(kCommandTaskGroup, kCommandTaskAttribute, TaskMatchMode::kAnyAttribute);
    }
  }
  preTask_ = nullptr;
  postTask_ = nullptr;
}

void CommandManager::Unload() {
  for (int32_t i = 0; i < count_; ++i) {
    interpreters_[i]->Unload();
    delete interpreters_[i];
    interpreters_[i] = nullptr;
  }
  count_ = 0;
}

CommandInterpreter* CommandManager::GetInterpreter(int32_t player) const {
  return (player >= 0 && player < count_) ? interpreters_[player] : nullptr;
}

// A computer player's pad takes part only in a battle without human players.
void CommandManager::GatherInputs() {
  BattleSystem& battle = BattleSystem::Instance();
  NetSyncManager* sync = static_cast<NetSyncManager*>(battle.GetModule(kModuleNetSync));
  for (int32_t i = 0; i < count_; ++i) {
    const BattlePlayerSetup* setup = battle.GetPlayerSetup(i);
    if (setup == nullptr) continue;
    const int32_t kind = setup->playerKind;
    // A player is skipped when it has no setup or no reader.
    const bool takesPart = kind == kPlayerKindHuman || (kind == kPlayerKindCpu && battle.GetHumanCount() == 0);
    if (!takesPart) continue;
    InputReader* reader = battle.GetInputReader(setup->padIndex);
    if (reader == nullptr) continue;
    // While halt flags 3 test nonzero, the pad reads as 0.
    const uint32_t word = battle.TestHaltFlags(kPadHaltFlags) != 0 ? 0 : reader->Direct();
    if (sync != nullptr) sync->SetLocalInput(i, word);
  }
  // SendInputs runs once, after every local word is set.
  if (sync != nullptr) sync->SendInputs();
}

void CommandManager::DistributeInputs() {
  BattleSystem& battle = BattleSystem::Instance();
  NetSyncManager* sync = static_cast<NetSyncManager*>(battle.GetModule(kModuleNetSync));
  // Without the sync module both words stay 0.
  uint32_t words[2] = {0, 0};
  if (sync != nullptr) {
    words[0] = sync->GetPlayerInput(0);
    words[1] = sync->GetPlayerInput(1);
  }
  InputReplay::Instance().ProcessInputs(&words[0], &words[1]);
  Fixed step = kFixedOne;
  // The step starts at one frame in case the battle system does not scale it.
  battle.GetScaledFrameStep(&step);
  for (int32_t i = 0; i < count_; ++i) {
    CommandInterpreter* interpreter = interpreters_[i];
    Character* character = battle.GetCharacter(i);
    // A missing character gives side -1.
    interpreter->SetSideToFace(character != nullptr ? character->GetCommandSide() : -1);
    interpreter->SetFrameStep(step);
    interpreter->PushInput(words[i]);
    interpreter->UpdateCharges();
  }
}

void CommandManager::PreTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<CommandManager*>(*data)->GatherInputs();
}

void CommandManager::PostTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<CommandManager*>(*data)->DistributeInputs();
}

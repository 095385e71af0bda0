/*
 * Creates one ComOpponent controller per battle player, up to kComMaxPlayers, gives each its
 * character's action script, and attaches it to the command interpreter of the same player index.
 * Start registers the "COM MAIN" task and resets every controller; the task then ticks them each
 * frame through Update. Unload detaches the interpreters before deleting the controllers, and Load
 * calls it first.
 */
#include "battle/modules/ComManager.h"

#include <new>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/modules/CommandManager.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"

namespace {

CommandManager* Commands() {
  return static_cast<CommandManager*>(BattleSystem::Instance().GetModule(kModuleCommands));
}

}  // namespace

BattleModule* ComManager::Create() { return new (std::nothrow) ComManager(); }

// The command module is loaded before this one, so its interpreters can be handed their
// controllers here.
void ComManager::Load(const BattleSetup* setup) {
  Unload();
  if (setup == nullptr) return;
  const int32_t players = setup->playerCount < kComMaxPlayers ? setup->playerCount : kComMaxPlayers;
  CommandManager* commands = Commands();
  for (int32_t p = 0; p < players; ++p) {
    ComOpponent* controller = new (std::nothrow) ComOpponent(p, &environment_);
    // Stopping at the first failed allocation keeps controllers_ filled from 0 to count_ - 1
    // without gaps.
    if (controller == nullptr) break;
    const BattlePlayerSetup& block = setup->players[p];
    CharacterDataBlocks blocks;
    blocks.Clear();
    // If the character data is not found, the controller is kept without a script.
    if (CharacterDataManager::Instance()->GetBlocks(&blocks, block.characterId, block.costume, block.colour) >= 0) {
      controller->Setup(blocks.Get(kBlockActionScript));
    }
    controllers_[count_++] = controller;
    if (commands != nullptr) {
      if (CommandInterpreter* interpreter = commands->GetInterpreter(p)) interpreter->SetController(controller);
    }
  }
}

void ComManager::Start(const RoundStartInfo*) {
  if (TaskList* list = BattleSystem::Instance().GetTaskList(0)) {
    if (list->AddTask(&mainTask_, kKeyComMain, kComTaskGroup, kComTaskAttributes)) {
      list->SetTaskName(&mainTask_, "COM MAIN");
      list->SetTaskCallback(&mainTask_, &MainTask);
      // The task's data word holds this pointer for MainTask.
      if (void** slot = static_cast<void**>(list->GetTaskData(&mainTask_))) *slot = this;
    }
  }
  // Controllers are reset at every round start, even if the task could not be added.
  for (int32_t i = 0; i < count_; ++i) controllers_[i]->Reset();
}

void ComManager::Stop() {
  if (TaskList* list = BattleSystem::Instance().GetTaskList(0)) {
    list->ReleaseTasksByMask(kComTaskGroup, 0x8000, TaskMatchMode::kAnyAttribute);
  }
  mainTask_ = nullptr;
}

void ComManager::Unload() {
  CommandManager* commands = Commands();
  for (int32_t i = 0; i < count_; ++i) {
    if (commands != nullptr) {
      CommandInterpreter* interpreter = commands->GetInterpreter(i);
      // Each interpreter drops its controller before that controller is deleted, so it does not
      // keep a pointer to freed memory.
      if (interpreter != nullptr) interpreter->SetController(nullptr);
    }
    delete controllers_[i];
    controllers_[i] = nullptr;
  }
  count_ = 0;
}

ComOpponent* ComManager::GetController(int32_t player) const {
  // Bounded by count_, so players past a failed allocation or past kComMaxPlayers give null.
  return (player >= 0 && player < count_) ? controllers_[player] : nullptr;
}

void ComManager::Update() {
  for (int32_t i = 0; i < count_; ++i) controllers_[i]->Tick();
}

void ComManager::MainTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<ComManager*>(*data)->Update();
}

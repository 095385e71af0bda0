/*
 * Registers with the battle system one factory function for each battle module id it sets here,
 * from network input sync to effect objects. Some factories are free functions and others are
 * static Create members of the module classes. Together they let the battle system build each of
 * these modules from its id.
 */
#include "battle/modules/BattleModuleFactories.h"

#include "battle/BattleSystem.h"
#include "battle/chara/BattleCharacterManager.h"
#include "battle/modules/BattleCamera.h"
#include "battle/modules/BattleEffectObjects.h"
#include "battle/modules/BattleLights.h"
#include "battle/modules/BattleSound.h"
#include "battle/modules/ComManager.h"
#include "battle/modules/CommandManager.h"
#include "battle/modules/NetInputSync.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/BattleVfxManager.h"

void InstallBattleModuleFactories(BattleSystem& battle) {
  battle.SetModuleFactory(kModuleNetSync, &CreateNetInputSync);
  battle.SetModuleFactory(kModuleCommands, &CreateCommandManager);
  battle.SetModuleFactory(kModuleStage, &CreateStageManager);
  battle.SetModuleFactory(kModuleCharacters, &BattleCharacterManager::Create);
  battle.SetModuleFactory(kModuleVfx, &CreateBattleVfxManager);
  battle.SetModuleFactory(kModuleCamera, &BattleCamera::Create);
  battle.SetModuleFactory(kModuleLights, &BattleLights::Create);
  battle.SetModuleFactory(kModuleSound, &BattleSound::Create);
  battle.SetModuleFactory(kModuleCom, &ComManager::Create);
  battle.SetModuleFactory(kModuleEffectObjects, &BattleEffectObjects::Create);
}

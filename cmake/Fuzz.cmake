# One libFuzzer binary per fuzz/*.cpp (AddressSanitizer and UndefinedBehaviorSanitizer); ./test
# runs each for a short bounded time. The seeds of target fuzz/<name>.cpp are written by
# "vxdata seeds GAME_TREE build-fuzz/fuzz/seeds" of another build (./test uses its sanitizer
# build's), into fuzz/seeds/<name>/ of the build folder.
#
# The fuzz build makes the fuzz targets alone (the target fuzz-targets, and all): its compiler is
# the slowest of ./test's builds (clang with both sanitizers and coverage at -O2), so it compiles
# only what the targets link. The game's programs are left out of it.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)

# What no fuzz target links, left out of the fuzz build: the scenes, menus and operator pages
# around the parsers, the battle's modules and effects above the data they read, the program's
# layers, the simulated cabinet and service, and the sample game's content (the targets use the
# data writers alone). About a third of the game's compile time. A folder (ending in "/") stands
# for the sources directly in it. A fuzz target or a game change that comes to need one of these
# fails to link in this build with an undefined reference into it: take that line out.
set(VORLAX_FUZZ_UNLINKED
  src/arcade/overlay/ src/arcade/test/ src/menu/ranking/ src/script/lib/
  src/scene/attract/ src/scene/challenger/ src/scene/closing/ src/scene/endroll/
  src/scene/flow/ src/scene/movie/ src/scene/ranking/
  src/arcade/ArcadeBridge.cpp src/arcade/ArcadeEventHandler.cpp src/arcade/PlayerEntryState.cpp
  src/battle/chara/BattleCharacterColorFade.cpp src/battle/chara/BattleCharacterManager.cpp
  src/battle/chara/CharacterCollisionPasses.cpp src/battle/chara/CharacterGroundDraw.cpp
  src/battle/chara/CharacterHitHandoff.cpp
  src/battle/modules/BattleBgmPlayer.cpp src/battle/modules/BattleCamera.cpp
  src/battle/modules/BattleEffectObjects.cpp src/battle/modules/BattleModuleFactories.cpp
  src/battle/modules/BattleNarration.cpp src/battle/modules/BattleSound.cpp
  src/battle/modules/BattleSoundChannel.cpp src/battle/modules/ComManager.cpp
  src/battle/modules/ComOpponent.cpp src/battle/modules/CommandManager.cpp
  src/battle/modules/EffectObject.cpp src/battle/modules/EffectObjectGroup.cpp
  src/battle/vfx/BattleVfxManager.cpp src/battle/vfx/VfxContainer.cpp src/battle/vfx/VfxEffect.cpp
  src/battle/vfx/VfxEffectBinding.cpp src/battle/vfx/VfxEmitterContainer.cpp
  src/battle/vfx/VfxEmitterEffect.cpp src/battle/vfx/VfxEventDispatcher.cpp
  src/battle/vfx/VfxLinks.cpp src/battle/vfx/VfxModelContainer.cpp src/battle/vfx/VfxModelEffect.cpp
  src/battle/vfx/VfxModelResource.cpp src/battle/vfx/VfxPostEffectSnapshot.cpp
  src/battle/vfx/VfxResourceLayout.cpp src/battle/vfx/VfxTrailContainer.cpp
  src/battle/vfx/VfxTrailEffect.cpp
  src/framework/ChainObserver.cpp src/framework/GameApp.cpp src/framework/GameAppBase.cpp
  src/framework/GameBattleEnvironment.cpp src/framework/GameEntrySides.cpp
  src/framework/GameLayer.cpp src/framework/GameMain.cpp src/framework/PlatformLayer.cpp
  src/framework/ServiceLayer.cpp
  src/menu/CardCaption.cpp src/menu/CardDialog.cpp src/menu/CardReaderUse.cpp
  src/menu/CardResponseHandler.cpp src/menu/CardSession.cpp src/menu/CharaSelectGrid.cpp
  src/menu/CharaSelectLink.cpp src/menu/CharaSelectScreen.cpp src/menu/MenuScreen.cpp
  src/menu/MenuSound.cpp src/menu/MenuSystem.cpp src/menu/MenuText.cpp
  src/menu/ModeSelectScreen.cpp src/menu/PlayerSlot.cpp src/menu/PortraitItem.cpp
  src/menu/SameCharacterColours.cpp src/menu/TitleEffectPlayer.cpp src/menu/UserPlate.cpp
  src/menu/VersusScreen.cpp
  src/scene/Congratulation.cpp src/scene/GameOverBackdrop.cpp src/scene/Scene.cpp
  src/scene/SceneCuePlayer.cpp src/scene/SceneDraw.cpp src/scene/SceneFailure.cpp
  src/scene/SceneHelpers.cpp src/scene/SceneInterlude.cpp src/scene/SceneManager.cpp
  src/scene/SceneManagerBase.cpp src/scene/SceneSound.cpp src/scene/SceneTable.cpp
  src/scene/SceneTransition.cpp src/scene/ending/Ending.cpp
  tools/sim/SimCabinet.cpp tools/sim/SimJvsPanel.cpp tools/sim/SimNesysService.cpp
  tools/datagen/ArcadeContent.cpp tools/datagen/AttractContent.cpp
  tools/datagen/BattleCallContent.cpp tools/datagen/BattleMusicContent.cpp
  tools/datagen/ChallengerContent.cpp tools/datagen/CharacterNarrationContent.cpp
  tools/datagen/EndingContent.cpp tools/datagen/FuzzSeeds.cpp tools/datagen/GameEndContent.cpp
  tools/datagen/HudArt.cpp tools/datagen/HudContent.cpp tools/datagen/MelodyCues.cpp
  tools/datagen/MenuContent.cpp tools/datagen/MovieContent.cpp tools/datagen/NarrationContent.cpp
  tools/datagen/PostEffectShaders.cpp tools/datagen/RankingContent.cpp
  tools/datagen/ResultContent.cpp tools/datagen/SampleScene.cpp tools/datagen/SampleTree.cpp
  tools/datagen/ShaderContent.cpp tools/datagen/SoundContent.cpp tools/datagen/Speech.cpp
  tools/datagen/StageAmbience.cpp tools/datagen/StageContent.cpp tools/datagen/StageModels.cpp
  tools/datagen/UserContent.cpp tools/datagen/VfxContent.cpp)

# Whether `source` (a path in the source tree) is left out of the fuzz build.
function(vorlax_fuzz_unlinked source result)
  file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${source})
  get_filename_component(folder ${path} DIRECTORY)
  list(FIND VORLAX_FUZZ_UNLINKED "${path}" file_at)
  list(FIND VORLAX_FUZZ_UNLINKED "${folder}/" folder_at)
  if(file_at EQUAL -1 AND folder_at EQUAL -1)
    set(${result} OFF PARENT_SCOPE)
  else()
    set(${result} ON PARENT_SCOPE)
  endif()
endfunction()

# The game's libraries without those sources; a library left with none drops out of the link.
set(fuzz_libraries "")
foreach(library ${VORLAX_LIBRARIES})
  get_target_property(sources ${library} SOURCES)
  set(kept "")
  foreach(source ${sources})
    vorlax_fuzz_unlinked(${source} unlinked)
    if(NOT unlinked)
      list(APPEND kept ${source})
    endif()
  endforeach()
  if(kept)
    set_target_properties(${library} PROPERTIES SOURCES "${kept}")
    list(APPEND fuzz_libraries ${library})
  else()
    set_target_properties(${library} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endforeach()
set_target_properties(vorlax4 vxnesys PROPERTIES EXCLUDE_FROM_ALL ON)
if(TARGET vxdata)
  set_target_properties(vxdata PROPERTIES EXCLUDE_FROM_ALL ON)
endif()

# The sample-data writers only make the valid inputs that some targets start from: unoptimised,
# their large content tables compile in less than half the time.
target_compile_options(vx_datagen PRIVATE -O0)

set(fuzz_targets "")
foreach(src ${fuzz_sources})
  get_filename_component(name ${src} NAME_WE)
  add_executable(fuzz_${name} ${src})
  vorlax_link(fuzz_${name} ${fuzz_libraries})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  list(APPEND fuzz_targets fuzz_${name})
endforeach()
add_custom_target(fuzz-targets DEPENDS ${fuzz_targets})

// The sound layer in the game's chain, over SDL's dummy card and the sample data: the service
// layer starts the sound manager, the game module the mixer with "Game\Sound\GAME_SE.csb" in
// cue-sheet slot 4 and the volume groups from the session; a cue plays to its end while the
// chain runs its frames; shut-down takes it all down again, stopping what still plays before
// any cue sheet goes, the menus' and the scenes' alike.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "framework/GameApp.h"
#include "framework/GameChain.h"
#include "menu/MenuSound.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/HostPath.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "sound/CueSheet.h"
#include "sound/CueSheetRequest.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"
#include "tools/datagen/SoundContent.h"

namespace {

using chain::Check;

constexpr int32_t kCommonSlot = SoundManager::kCommonSoundSlot;

int32_t Status(int32_t voice) {
  int32_t error = 0;
  return SoundManager::GetPlayer(voice)->GetStatus(error);
}

std::string SampleDataRoot() { return platform::ExecutableDirectory() + "/game"; }

int SoundInTheChain() {
  platform::Paths().dataRoot = SampleDataRoot();
  static SimJvsBoard* board = SimJvsBoard::CreateLanCabinet(false).release();
  static chain::Run run(board);
  Check(run.Start() == kOk, "start-up succeeds");
  Check(SoundManager::Instance() != nullptr, "the sound manager runs");
  Check(SoundManager::GetOutput() != nullptr, "its output feeds the card");
  const CueSheet* sheet = SoundManager::GetCueSheet(kCommonSlot);
  Check(sheet != nullptr && sheet->GetNumCues() == datagen::kGameSeCues,
        "the common sound effects are in slot 4");
  Check(SoundMixer::GetCommonSheetRequest().GetState() == CueSheetRequest::kReady,
        "the mixer's request is ready");

  const GameContext& session = GameContext::Instance();
  for (int32_t group = 0; group <= 1; ++group) {
    Check(SoundMixer::GetGroupVolume(group) == session.bgmVolume, "music groups: music volume");
  }
  for (int32_t group = 2; group <= 5; ++group) {
    Check(SoundMixer::GetGroupVolume(group) == session.seVolume, "effect groups: effect volume");
  }
  Check(SoundMixer::GetGroupVolume(6) == 1.0f, "group 6 stays at full volume");
  Check(SoundManager::GetPlayer(0)->GetVolume() == session.bgmVolume &&
            SoundManager::GetPlayer(5)->GetVolume() == session.seVolume &&
            SoundManager::GetPlayer(31)->GetVolume() == 1.0f,
        "the players have their rows' volumes");

  // The card plays it out; the idle step's kit update frees the voice at its end.
  SoundMixer::PlayCueChecked(3, kCommonSlot, 5);
  Check(Status(5) != platform::CriAuPlayer::kStatusStop, "the cue starts");
  Check(run.PassUntil([] { return Status(5) == platform::CriAuPlayer::kStatusStop; }, 3000),
        "the cue plays to its end while the frames run");
  Check(SoundManager::GetLastCue(5) == 3, "the voice's last cue is kept");

  run.Finish();
  Check(SoundManager::Instance() == nullptr, "the sound manager is down");
  Check(SoundMixer::GetCommonSheetRequest().GetState() == CueSheetRequest::kIdle &&
            SoundMixer::GetCommonSheetRequest().GetReferences() == 0,
        "the common sheet is released");
  run.Exit();
}

TEST(GameSound, TheChainStartsTheSoundLayerWithTheCommonSheetAndPlaysACueToItsEnd) {
  if (!std::filesystem::exists(SampleDataRoot() + "/Game/Sound/GAME_SE.csb")) {
    GTEST_SKIP() << "no sample data under " << SampleDataRoot();
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(SoundInTheChain()), ::testing::ExitedWithCode(0), "");
}

// Notes, in static storage, whether the audio kit said that a cue sheet went while a player was
// still playing from it.
class DetachWarningSink : public platform::DebugSink {
 public:
  void Write(const char* text) override {
    if (std::strstr(text, "CueSheet has been detached") != nullptr) said = true;
  }
  std::atomic<bool> said{false};
};
DetachWarningSink detachWarning;

// The program ends while the menu's effects still play (a run stopped on the character select):
// every voice stops before the menus, scenes and banks let their cue sheets go, so no sheet goes
// from under a player that plays it.
int EndWhileAMenuEffectPlays() {
  platform::Paths().dataRoot = SampleDataRoot();
  static SimJvsBoard* board = SimJvsBoard::CreateLanCabinet(false).release();
  static chain::Run run(board);
  Check(run.Start() == kOk, "start-up succeeds");
  const CueSheet* effects = SoundManager::GetCueSheet(kMenuEffectSlot);
  Check(effects != nullptr && effects->GetNumCues() > 0, "the menu's effects are loaded");
  // Voice 3 is the menu's second channel.
  SoundMixer::PlayCueChecked(0, kMenuEffectSlot, 3);
  Check(Status(3) != platform::CriAuPlayer::kStatusStop, "the menu's effect plays");
  platform::SetDebugSink(&detachWarning);
  run.Finish();
  platform::SetDebugSink(nullptr);
  Check(!detachWarning.said, "no cue sheet went while a player still played it");
  run.Exit();
}

TEST(GameSound, AProgramThatEndsStopsEveryVoiceBeforeItsCueSheetsGo) {
  if (!std::filesystem::exists(SampleDataRoot() + "/Game/Sound/SELVS_SE.csb")) {
    GTEST_SKIP() << "no sample data under " << SampleDataRoot();
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(EndWhileAMenuEffectPlays()), ::testing::ExitedWithCode(0), "");
}

// The program ends on the character select once the selection is made: the arcade's loading
// scene is requested and loads its versus screen while the select's music plays from the sheet
// both screens hold. Here the loading scene is requested while the boot runs, and the music plays
// from its screen's sheet, which no other scene holds: as the scenes stop, the loading scene
// unloads and its screen lets the sheet go. The voices stop before the scenes do, so the sheet
// does not go from under the music (the menus' and the mixer's own shut-down come later).
int EndWhileThePreloadedVersusScreensMusicPlays() {
  platform::Paths().dataRoot = SampleDataRoot();
  static SimJvsBoard* board = SimJvsBoard::CreateLanCabinet(false).release();
  static chain::Run run(board);
  Check(run.Start() == kOk, "start-up succeeds");
  GameApp::Instance().GetSceneManager()->Request(kSceneArcadeLoading, 0, 0);
  MenuSoundBankTable* banks = MenuSoundBankTable::Instance();
  Check(run.PassUntil([banks] { return banks->IsLoaded(kMenuBankSelectMusic); }, 3000),
        "the versus screen's music sheet is loaded");
  Check(banks->GetRequest(kMenuBankSelectMusic)->GetReferences() == 1,
        "the versus screen alone holds it");
  // The select and versus screens play their music on channel 0.
  const int32_t voice = MenuSoundHandle::VoiceOf(0);
  SoundMixer::PlayCueChecked(0, banks->GetCueSheetSlot(kMenuBankSelectMusic), voice);
  Check(Status(voice) != platform::CriAuPlayer::kStatusStop, "the music plays");
  platform::SetDebugSink(&detachWarning);
  run.Finish();
  platform::SetDebugSink(nullptr);
  Check(!detachWarning.said, "the versus screen's sheet did not go while its music played");
  run.Exit();
}

TEST(GameSound, AProgramThatEndsStopsEveryVoiceBeforeTheScenesLetTheirCueSheetsGo) {
  if (!std::filesystem::exists(SampleDataRoot() + "/Game/Sound/BGM_SELVS1.csb")) {
    GTEST_SKIP() << "no sample data under " << SampleDataRoot();
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(EndWhileThePreloadedVersusScreensMusicPlays()),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace

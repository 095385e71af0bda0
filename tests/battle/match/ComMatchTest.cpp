// A whole match of the computer against itself, headless, with every battle module the program
// registers: two sample characters fought by the computer opponent from the first round to the
// match's end through the real round flow, judge, HUD, stage, effects, camera, lights, effect
// objects and sound over the sample data tree and the fake sound card. Both fighters act, hits
// land, rounds end by knockout or time, the calls and the music reach the mixer's voices, and
// the same setup gives the same battle record twice, with the character jobs on worker threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/RoundJudge.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/modules/BattleModuleFactories.h"
#include "core/JobScheduler.h"
#include "io/FileSystem.h"
#include "io/TempDataRoot.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/FakeDirectSound.h"
#include "sound/SoundManager.h"
#include "tests/battle/match/MatchServices.h"
#include "support/BuiltSampleTree.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

// Three rounds of 15 seconds with their calls, entrances and poses fit well inside this.
constexpr int32_t kFrameLimit = 40000;

// What one match showed, besides its record.
struct MatchLog {
  BattleRecord record;
  int32_t frames = 0;
  bool moved[2] = {false, false};      // a move (state kind 16) was played
  bool hurt[2] = {false, false};       // vitality went down
  int32_t knockouts = 0;
  int32_t timeOvers = 0;
  bool heardCue[256] = {};             // cues of the common battle sheet the voices played
  bool musicPlayed = false;
};

class ComMatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new TempDataRoot;
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  // The program's own registrations; both players are the computer, so no pad is read.
  void SetUp() override { services_.Start(); }
  void TearDown() override { services_.Stop(builder_); }

  bool Load() {
    // The builder holds the match's file requests: it lives as long as the battle does, as the
    // game's player setup does.
    BattleSetupBuilder& builder = builder_;
    builder.SetBattleMode(0);
    builder.SetStage(2);
    builder.SetRandomSeed(97531);
    builder.SetRoundTime(FixedFromInt(15));  // short rounds keep the run (twice) brief
    builder.SetMusicId(2);  // the stage's own tune, as a battle off the arcade route takes
    const int32_t ids[2] = {3, 5};
    for (int32_t p = 0; p < 2; ++p) {
      builder.SetCharacterId(p, ids[p]);
      builder.SetCostume(p, 0);
      builder.SetColour(p, 0);
      builder.SetPlayerKind(p, 2);
      builder.SetPadIndex(p, p);
      builder.SetComputerStrength(p, 4);  // a mid-route opponent: throws and specials too
    }
    return MatchServices::LoadAndStart(builder);
  }

  void Observe(MatchLog& log, Fixed vitality[2]) {
    BattleSystem& battle = BattleSystem::Instance();
    for (int32_t p = 0; p < 2; ++p) {
      Character* c = battle.GetCharacter(p);
      if (c == nullptr) continue;
      if (c->GetStateKind() == 16) log.moved[p] = true;
      Fixed now = 0;
      c->GetVitality(&now);
      if (battle.IsFighting() && now < vitality[p]) log.hurt[p] = true;
      vitality[p] = now;
    }
    for (int32_t voice = 0; voice < 32; ++voice) {
      const int32_t cue = SoundManager::GetLastCue(voice);
      if (cue >= 128 && cue < 256) log.heardCue[cue] = true;
    }
    // The music plays its layers on the first voices.
    for (int32_t voice = 0; voice < 3; ++voice) {
      int32_t error = 0;
      if (SoundManager::GetPlayer(voice)->GetStatus(error) == platform::CriAuPlayer::kStatusPlaying) {
        log.musicPlayed = true;
      }
    }
  }

  MatchLog PlayMatch() {
    MatchLog log;
    EXPECT_TRUE(Load());
    BattleSystem& battle = BattleSystem::Instance();
    Fixed vitality[2] = {0, 0};
    int32_t previousPhase = -1;
    for (int32_t i = 0; i < kFrameLimit && !battle.IsFinished(); ++i) {
      platform::CriKitUpdate();
      battle.RunUpdate();
      battle.RunRender();
      ++log.frames;
      Observe(log, vitality);
      // Each round's end, counted once as the flow enters it.
      const int32_t phase = battle.GetPhase();
      if (phase != previousPhase && phase == kPhaseRoundEnd) {
        const int32_t finish = battle.GetRoundJudge()->GetFinishKind();
        if (finish == kFinishTimeOver) ++log.timeOvers;
        else if (finish != kFinishNone) ++log.knockouts;
      }
      previousPhase = phase;
    }
    EXPECT_TRUE(battle.IsFinished()) << "phase " << battle.GetPhase() << " after " << log.frames;
    std::memcpy(&log.record, battle.GetBattleRecord(), sizeof(BattleRecord));
    return log;
  }

  static TempDataRoot* data_;
  MatchServices services_;
  BattleSetupBuilder builder_;
};

TempDataRoot* ComMatch::data_ = nullptr;

TEST_F(ComMatch, TheComputerFightsAWholeMatchTheSameWayTwice) {
  const MatchLog first = PlayMatch();
  EXPECT_TRUE(JobScheduler::Instance().IsStarted());
  for (int32_t p = 0; p < 2; ++p) {
    EXPECT_TRUE(first.moved[p]) << "player " << p << " never attacked";
    EXPECT_TRUE(first.hurt[p]) << "player " << p << " was never hurt";
  }
  EXPECT_GE(first.knockouts + first.timeOvers, 2);  // a match is two rounds at least
  EXPECT_TRUE(first.heardCue[211]) << "the first round's call";
  EXPECT_TRUE(first.heardCue[149] || first.heardCue[152]) << "the fight call";
  EXPECT_TRUE(first.heardCue[153] || first.heardCue[154] || first.heardCue[156]) << "the round's end call";
  EXPECT_TRUE(first.musicPlayed);

  TearDown();
  SetUp();
  const MatchLog second = PlayMatch();
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_EQ(std::memcmp(&first.record, &second.record, sizeof(BattleRecord)), 0);
  BattleRecord empty;
  std::memset(&empty, 0, sizeof empty);
  EXPECT_NE(std::memcmp(&first.record, &empty, sizeof(BattleRecord)), 0);
}

}  // namespace

// Whole battles with the real character module: two generated characters load through the
// battle's resource registry, the round flow plays their entrances, and in the fight the
// players' input words walk them, push them apart and hold them inside the battle area. The
// same setup and input words give the same per-frame state, with the character jobs on the
// job scheduler's worker threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/RoundJudge.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/BattleCharacterManager.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/CharacterCollisionPasses.h"
#include "battle/chara/OptionPropSet.h"
#include "battle/chara/ScdChain.h"
#include "battle/chara/ScdChains.h"
#include "battle/chara/ScdMath.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageResourceSet.h"
#include "battle/stage/StageTable.h"
#include "battle/modules/CommandManager.h"
#include "core/JobScheduler.h"
#include "tests/io/TempDataRoot.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/StageContent.h"
#include "support/ScriptedNetInput.h"

namespace {

// Input words: bits 0-3 up, down, left, right; 4-9 the attack buttons.
constexpr uint32_t D = 0x2, L = 0x4, R = 0x8, LP = 0x10;

using InputScript = std::function<void(int32_t fightFrame, uint32_t* words)>;

InputScript gScript;
int32_t gFightFrame = -1;

// The scripted word of the fight's frame for the player.
uint32_t ScriptedWord(int32_t player) {
  uint32_t words[2] = {0, 0};
  if (gScript && gFightFrame >= 0) gScript(gFightFrame, words);
  return words[player & 1];
}

// One word per frame over the characters' state: positions, states, script frames, gauges.
uint64_t StateHash(BattleCharacterManager* characters) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  };
  for (int32_t p = 0; p < characters->GetCount(); ++p) {
    BattleCharacter* c = characters->GetBattleCharacter(p);
    if (c == nullptr) continue;
    mix(c->GetPosition(), sizeof(Vec4));
    mix(c->GetPointPosition(kPointReference), sizeof(Vec4));
    const int32_t words[] = {c->GetStateKind(), c->GetStateValue(), c->GetFacing(), c->GetScriptEntryIndex(),
                             c->GetGauge(kGaugeVitality).value, c->GetGauge(kGaugeSuper).value,
                             static_cast<int32_t>(c->GetPushContact()), static_cast<int32_t>(c->GetWallContact())};
    mix(words, sizeof(words));
    Fixed frame = 0;
    c->GetScriptFrame(&frame);
    mix(&frame, sizeof(frame));
    // The dynamics chains' particles.
    ScdChains* chains = c->GetDynamics();
    for (int32_t k = 0; chains != nullptr && k < chains->GetChainCount(); ++k) {
      ScdChain* chain = chains->GetChain(k);
      for (int32_t i = 0; i < chain->ParticleCount(); ++i) {
        mix(&chain->Particle(i)->position, 12);
        mix(&chain->Particle(i)->velocity, 12);
      }
    }
    OptionPropSet* props = c->GetOptionPropSet();
    for (int32_t k = 0; props != nullptr && k < props->GetCount(); ++k) {
      const OptionProp* prop = props->GetProp(k);
      if (prop == nullptr) continue;
      const int32_t state[2] = {prop->GetRawState(), c->GetSpecialFlag(k)};
      mix(state, sizeof(state));
      mix(&prop->GetWorldMatrix(), sizeof(Mat44));
    }
  }
  return hash;
}

class CharacterFight : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t id : {FirstCharacterId(), 5}) Write(id);
    if (WithStage()) WriteStage(2);
    else ResourceModuleRegistry::Instance().SetEntry(2, []() -> ResourceModule* { return nullptr; });
    ResourceModuleRegistry::Instance().SetEntry(4, []() -> ResourceModule* { return nullptr; });
    BattleSystem& battle = BattleSystem::Instance();
    for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
    if (WithStage()) battle.SetModuleFactory(kModuleStage, &CreateStageManager);
    battle.SetModuleFactory(kModuleCharacters, &BattleCharacterManager::Create);
    battle.SetModuleFactory(kModuleCommands, &CreateCommandManager);
    battle.SetModuleFactory(kModuleNetSync, []() -> BattleModule* { return new ScriptedNetInput(&ScriptedWord); });
    battle.Initialize();
    gFightFrame = -1;
    gScript = nullptr;
  }
  void TearDown() override {
    BattleSystem& battle = BattleSystem::Instance();
    battle.Stop();
    battle.End();
    battle.Shutdown();
    for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
    ResourceModuleRegistry::Instance().RestoreDefaultEntries();
    CharacterDataManager::Instance()->Shutdown();
    gScript = nullptr;
  }
  // The fight takes place on a sample stage (its wind and blasts pushing the fighters' chains).
  virtual bool WithStage() { return false; }
  // Player 0's roster character; player 1 is always character 5.
  virtual int32_t FirstCharacterId() { return 3; }
  void WriteStage(int32_t id) {
    const StageRow& row = BuiltInStageTable()->rows[id];
    root.Write(row.files[kStageFilePack].path, datagen::WriteEmz(datagen::BuildStagePack(id), 6));
    root.Write(row.files[kStageFileCommonCues].path, datagen::BuildStageCommonCues(id));
    root.Write(row.files[kStageFileAmbienceCues].path, datagen::BuildStageAmbienceCues(id));
  }
  void Write(int32_t id) {
    char path[256];
    MakeCommonPath(path, sizeof path, id);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCommon(id)));
    MakeCostumePath(path, sizeof path, id, 0);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCostume(id, 0)));
    MakeColourPath(path, sizeof path, id, 0, 0);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterColour(id, 0, 0)));
    MakeVoicePath(path, sizeof path, id);
    root.Write(path, datagen::BuildCharacterVoice(id));
  }
  // Loads and starts a battle of two human players (characters 3, or the first id, and 5) and
  // runs it to the first frame of the fight.
  bool StartFight(Fixed roundTime = 0) {
    BattleSystem& battle = BattleSystem::Instance();
    BattleSetupBuilder builder;
    if (roundTime > 0) builder.SetRoundTime(roundTime);
    builder.SetBattleMode(0);
    builder.SetStage(2);
    builder.SetRandomSeed(4321);
    const int32_t ids[2] = {FirstCharacterId(), 5};
    for (int32_t p = 0; p < 2; ++p) {
      builder.SetCharacterId(p, ids[p]);
      builder.SetCostume(p, 0);
      builder.SetColour(p, 0);
      builder.SetPlayerKind(p, 0);
      builder.SetPadIndex(p, p);
    }
    // The files are read at once here; the battle's own requests then find them loaded.
    for (int32_t p = 0; p < 2; ++p) {
      ResourceRequest request(kRequestCharacter);
      request.words[1] = ids[p];
      request.words[2] = 0;
      request.words[3] = 0;
      CharacterDataManager::Instance()->Request(request, 1);
    }
    if (WithStage()) {
      ResourceRequest request(kRequestStage);
      request.words[1] = 2;
      StageResourceSet::Instance()->Request(request, 1);
    }
    const int32_t accepted = battle.Setup(&builder);
    if (accepted < 0) {
      ADD_FAILURE() << "setup " << accepted;
      return false;
    }
    bool started = false;
    for (int32_t i = 0; i < 20000 && !started; ++i) {
      const int32_t step = battle.LoadStep();
      if (step < 0) {
        ADD_FAILURE() << "load " << std::hex << step;
        return false;
      }
      if (step == 1) {
        battle.Start();
        started = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    for (int32_t i = 0; started && i < 3000 && !battle.IsFighting(); ++i) Frame();
    if (!battle.IsFighting()) {
      ADD_FAILURE() << "started " << started << " phase " << battle.GetPhase() << " step " << battle.GetStep();
    }
    return started && battle.IsFighting();
  }
  void Frame() {
    BattleSystem& battle = BattleSystem::Instance();
    gFightFrame = battle.IsFighting() ? gFightFrame + 1 : -1;
    battle.RunUpdate();
    battle.RunRender();
  }
  BattleCharacterManager* Characters() {
    return static_cast<BattleCharacterManager*>(BattleSystem::Instance().GetModule(kModuleCharacters));
  }
  BattleCharacter* Chara(int32_t p) { return Characters()->GetBattleCharacter(p); }
  // Runs the fight's frames with the input script and returns the state hash of each.
  std::vector<uint64_t> Fight(const InputScript& script, int32_t frames) {
    gScript = script;
    std::vector<uint64_t> hashes;
    for (int32_t i = 0; i < frames; ++i) {
      Frame();
      hashes.push_back(StateHash(Characters()));
    }
    return hashes;
  }

  TempDataRoot root;
};

TEST_F(CharacterFight, TheRoundFlowPlaysTheEntrancesAndStartsTheFightStanding) {
  ASSERT_TRUE(StartFight());
  ASSERT_NE(Characters(), nullptr);
  ASSERT_EQ(Characters()->GetCount(), 2);
  BattleSystem& battle = BattleSystem::Instance();
  for (int32_t p = 0; p < 2; ++p) {
    BattleCharacter* c = Chara(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(battle.GetCharacter(p), static_cast<Character*>(c));
    EXPECT_EQ(c->IsHidden(), 0);
    EXPECT_EQ(c->GetFacing(), p);
  }
  EXPECT_LT(Chara(0)->GetPosition()->x, Chara(1)->GetPosition()->x);
  Fight([](int32_t, uint32_t*) {}, 10);
  EXPECT_EQ(Chara(0)->GetStateKind(), 0);
  EXPECT_EQ(Chara(1)->GetStateKind(), 0);
  EXPECT_EQ(Chara(0)->GetScriptEntryIndex(), datagen::kSampleStance);
}

// Fighters who end up on each other's side (a jump over, a throw) turn round to face each other
// and stand again: a turn that left the facing alone started over for ever, and a round that ran
// out of time then waited for them to stand.
TEST_F(CharacterFight, FightersWithTheirBacksToEachOtherTurnRoundAndStand) {
  ASSERT_TRUE(StartFight());
  for (int32_t p = 0; p < 2; ++p) {
    BattleCharacter* c = Chara(p);
    c->SetPosition(Vec4{p == 0 ? 1.5f : -1.5f, 0.0f, 0.0f, 1.0f});
    c->UpdatePoints(0xFFFFFFFFu);
    c->SavePreviousTransforms();
  }
  Fight([](int32_t, uint32_t*) {}, 2);
  EXPECT_EQ(Chara(0)->GetStateKind(), 7);  // both turn
  EXPECT_EQ(Chara(1)->GetStateKind(), 7);
  Fight([](int32_t, uint32_t*) {}, 30);
  for (int32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(Chara(p)->GetStateKind(), 0) << p;
    EXPECT_EQ(Chara(p)->GetFacing(), 1 - p) << p;
    EXPECT_EQ(Chara(p)->IsFacingOpponent(), 1) << p;
  }
}

TEST_F(CharacterFight, WalkingIntoEachOtherEndsInThePushNotThroughEachOther) {
  ASSERT_TRUE(StartFight());
  // Player 0 faces right, player 1 left: both walk forward.
  Fight([](int32_t, uint32_t* w) {
    w[0] = R;
    w[1] = L;
  }, 240);
  BattleCharacter* a = Chara(0);
  BattleCharacter* b = Chara(1);
  EXPECT_EQ(a->GetStateKind(), 10);
  EXPECT_EQ(b->GetStateKind(), 10);
  const float gap = b->GetPointPosition(kPointReference)->x - a->GetPointPosition(kPointReference)->x;
  EXPECT_GT(gap, 0.2f);
  EXPECT_LT(gap, 1.2f);
  EXPECT_NE(a->GetPushContact() & 2u, 0u);
  EXPECT_NE(b->GetPushContact() & 1u, 0u);
}

TEST_F(CharacterFight, AJabThatConnectsTakesVitalityAndPlaysAHitReaction) {
  ASSERT_TRUE(StartFight());
  // Player 0 walks in until the two are pushed together, then jabs once.
  Fight([](int32_t f, uint32_t* w) { w[0] = f < 90 ? R : (f == 100 ? LP : 0); }, 100);
  BattleCharacter* d = Chara(1);
  Fixed before = 0;
  d->GetVitality(&before);
  bool reacted = false;
  for (int32_t i = 0; i < 30; ++i) {
    Fight([](int32_t f, uint32_t* w) { w[0] = f == 100 ? LP : 0; }, 1);
    reacted = reacted || d->GetStateKind() == 21;
  }
  Fixed after = 0;
  d->GetVitality(&after);
  EXPECT_LT(after, before);
  EXPECT_TRUE(reacted);
}

TEST_F(CharacterFight, WalkingBackStopsAtTheCameraBound) {
  ASSERT_TRUE(StartFight());
  Fight([](int32_t, uint32_t* w) { w[0] = L; }, 400);
  BattleCharacter* a = Chara(0);
  EXPECT_EQ(a->GetStateKind(), 11);
  EXPECT_NEAR(a->GetRelativePosition()->x, -kCameraBoundX, 1e-3f);
  EXPECT_NE(a->GetWallContact() & kWallLeft, 0u);
}

TEST_F(CharacterFight, CrouchAndAJabPlayTheirScripts) {
  ASSERT_TRUE(StartFight());
  Fight([](int32_t, uint32_t* w) { w[0] = D; }, 20);
  EXPECT_EQ(Chara(0)->GetStateKind(), 1);
  EXPECT_EQ(Chara(0)->GetScriptEntryIndex(), datagen::kSampleCrouch);
  Fight([](int32_t f, uint32_t* w) { w[0] = f == 30 ? LP : 0; }, 12);
  EXPECT_EQ(Chara(0)->GetStateKind(), 16);
  EXPECT_EQ(Chara(0)->GetScriptEntryIndex(), datagen::kSampleLightPunch);
}

// A fight's input words: both walk in, jab, crouch and step back in a pattern.
void Sparring(int32_t f, uint32_t* w) {
  const int32_t phase = f % 90;
  w[0] = phase < 40 ? R : (phase == 45 || phase == 60 ? LP : (phase > 70 ? L : 0));
  w[1] = phase < 30 ? L : (phase == 50 ? LP : (phase > 60 && phase < 75 ? D : 0));
}

TEST_F(CharacterFight, TheSameInputsGiveTheSameFrames) {
  ASSERT_TRUE(StartFight());
  const std::vector<uint64_t> first = Fight(&Sparring, 600);
  TearDown();
  SetUp();
  ASSERT_TRUE(StartFight());
  const std::vector<uint64_t> second = Fight(&Sparring, 600);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "frame " << i;
  // The frames differ among themselves: the characters moved.
  EXPECT_NE(first.front(), first.back());
}

// Short timed rounds of sparring until the match is decided: both runs end with the same record.
TEST_F(CharacterFight, AWholeMatchGivesTheSameBattleRecordTwice) {
  BattleRecord records[2];
  for (int32_t run = 0; run < 2; ++run) {
    if (run == 1) {
      TearDown();
      SetUp();
    }
    ASSERT_TRUE(StartFight(FixedFromInt(5)));
    gScript = &Sparring;
    BattleSystem& battle = BattleSystem::Instance();
    for (int32_t i = 0; i < 20000 && !battle.IsFinished(); ++i) Frame();
    ASSERT_TRUE(battle.IsFinished()) << run;
    std::memcpy(&records[run], battle.GetBattleRecord(), sizeof(BattleRecord));
  }
  EXPECT_EQ(std::memcmp(&records[0], &records[1], sizeof(BattleRecord)), 0);
  BattleRecord empty;
  std::memset(&empty, 0, sizeof empty);
  EXPECT_NE(std::memcmp(&records[0], &empty, sizeof(BattleRecord)), 0);
}

TEST_F(CharacterFight, TheJobsRunOnTheWorkerThreads) {
  ASSERT_TRUE(StartFight());
  EXPECT_TRUE(JobScheduler::Instance().IsStarted());
  EXPECT_EQ(JobScheduler::Instance().GetWorkerCount(), JobScheduler::kWorkerCount);
  const uint32_t wakes = JobScheduler::Instance().GetWakeCount();
  Fight(&Sparring, 30);
  EXPECT_GE(JobScheduler::Instance().GetWakeCount(), wakes + 30);
}

class CharacterFightOnAStage : public CharacterFight {
 protected:
  bool WithStage() override { return true; }
  // The stage's Lua states live in a heap of their own (the game heap is not configured here).
  void SetUp() override {
    SetScriptHeap(&ScriptTestHeap());
    CharacterFight::SetUp();
  }
  void TearDown() override {
    CharacterFight::TearDown();
    SetScriptHeap(nullptr);
  }
};

TEST_F(CharacterFightOnAStage, AFightInTheWindWithSwingingChainsRunsTheSameOnTheWorkers) {
  std::vector<uint64_t> runs[2];
  for (int32_t run = 0; run < 2; ++run) {
    if (run == 1) {
      TearDown();
      SetUp();
    }
    ASSERT_TRUE(StartFight());
    auto* stage = static_cast<StageManager*>(BattleSystem::Instance().GetModule(kModuleStage));
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(stage->GetForces(), nullptr);
    EXPECT_TRUE(JobScheduler::Instance().IsStarted());
    // The stage's breeze reaches the hair through the character's force callback.
    ScdChains* chains = Chara(0)->GetDynamics();
    ASSERT_NE(chains, nullptr);
    ScdParticle probe = *chains->GetChain(0)->Particle(2);
    probe.force = Vec4{};
    ScdStageForceCallback(&probe);
    EXPECT_GT(scd::Length(probe.force), 0.0f);
    runs[run] = Fight(&Sparring, 600);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i], runs[1][i]) << "frame " << i;
}

// Player 0 is the character whose props come off. Player 1 walks in and lands a heavy kick
// every 80 frames until the claw's durability runs out; then it backs off and player 0 walks
// forward over the lying props.
constexpr uint32_t HK = 0x200;
constexpr int32_t kPressureEnd = 690;
constexpr int32_t kMaskKnockedAway = 620;

void PropPressure(int32_t f, uint32_t* w) {
  if (f < 60) {
    w[1] = L;
  } else if (f < kPressureEnd) {
    const int32_t phase = (f - 60) % 80;
    w[1] = phase < 36 ? L : (phase == 40 ? HK : 0);
  } else {
    w[1] = f < kPressureEnd + 100 ? R : 0;
    w[0] = f < kPressureEnd + 160 ? R : 0;
  }
}

class CharacterFightWithProps : public CharacterFight {
 protected:
  int32_t FirstCharacterId() override { return 9; }
};

// The first fight frame of each prop event, per prop.
struct PropEvents {
  int32_t knockedAway[2] = {-1, -1};
  int32_t landed[2] = {-1, -1};
  int32_t takenBack[2] = {-1, -1};
  bool operator==(const PropEvents& o) const {
    for (int32_t i = 0; i < 2; ++i) {
      if (knockedAway[i] != o.knockedAway[i] || landed[i] != o.landed[i] || takenBack[i] != o.takenBack[i]) {
        return false;
      }
    }
    return true;
  }
};

void NoteFirst(int32_t* slot, int32_t frame) {
  if (*slot < 0) *slot = frame;
}

// The claw is knocked away by the kicks it takes, the mask as the knock-away script command
// does it; both fly, land and are taken back as the fighter walks over them, with the character
// jobs on the worker threads, and every frame (props included) is the same run after run.
TEST_F(CharacterFightWithProps, PropsKnockedAwayAndTakenBackGiveTheSameFramesEveryRun) {
  std::vector<uint64_t> runs[2];
  PropEvents events[2];
  for (int32_t run = 0; run < 2; ++run) {
    if (run == 1) {
      TearDown();
      SetUp();
    }
    ASSERT_TRUE(StartFight());
    ASSERT_TRUE(JobScheduler::Instance().IsStarted());
    const uint32_t wakes = JobScheduler::Instance().GetWakeCount();
    BattleCharacter* carrier = Chara(0);
    OptionPropSet* props = carrier->GetOptionPropSet();
    ASSERT_NE(props, nullptr);
    ASSERT_NE(props->GetProp(0), nullptr);
    ASSERT_NE(props->GetProp(1), nullptr);
    for (int32_t f = 0; f < kPressureEnd + 260; ++f) {
      if (f == kMaskKnockedAway) carrier->SetSubObjectState(1);
      runs[run].push_back(Fight(&PropPressure, 1).front());
      ASSERT_TRUE(BattleSystem::Instance().IsFighting()) << "the round ended at frame " << f;
      for (int32_t i = 0; i < 2; ++i) {
        const int32_t event = props->GetProp(i)->GetState();
        if (event == kPropEventKnockedAway) NoteFirst(&events[run].knockedAway[i], f);
        if (event == kPropEventLanded) NoteFirst(&events[run].landed[i], f);
        if (event == kPropEventTakenBack) NoteFirst(&events[run].takenBack[i], f);
      }
    }
    EXPECT_GE(JobScheduler::Instance().GetWakeCount(), wakes + kPressureEnd);
    const PropEvents& e = events[run];
    // The kicks wore the claw down before the mask was knocked away.
    EXPECT_GE(e.knockedAway[0], 0);
    EXPECT_LT(e.knockedAway[0], kMaskKnockedAway);
    EXPECT_EQ(e.knockedAway[1], kMaskKnockedAway);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_GT(e.landed[i], e.knockedAway[i]) << "prop " << i;
      EXPECT_GT(e.takenBack[i], e.landed[i]) << "prop " << i;
      EXPECT_EQ(carrier->GetSpecialFlag(i), 1) << "prop " << i;
      EXPECT_EQ(props->GetProp(i)->GetRawState(), kPropHeld) << "prop " << i;
    }
  }
  EXPECT_TRUE(events[0] == events[1]);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i], runs[1][i]) << "frame " << i;
}

// ---- rounds of a match ----

// The attacker walks up to the other side and lands a heavy kick every 80 frames; the other side
// stands still.
InputScript Pounding(int32_t attacker) {
  return [attacker](int32_t f, uint32_t* w) {
    const int32_t phase = f % 80;
    w[attacker] = phase < 36 ? (attacker == 0 ? R : L) : (phase == 40 ? HK : 0);
  };
}

class CharacterRounds : public CharacterFight {
 protected:
  // Runs frames until done() holds: the frames it took, or -1 when `limit` frames were not enough.
  int32_t RunUntil(const std::function<bool()>& done, int32_t limit) {
    for (int32_t i = 0; i < limit; ++i) {
      if (done()) return i;
      Frame();
    }
    return done() ? limit : -1;
  }
  int32_t RunUntilPhase(int32_t phase, int32_t limit) {
    return RunUntil([phase] { return BattleSystem::Instance().GetPhase() == phase; }, limit);
  }
  // Both fighters stand where a round begins (player 0 at x = -1.5, player 1 at 1.5, facing each
  // other), whole, and can be hit.
  void ExpectBothReadyForARound() {
    for (int32_t p = 0; p < 2; ++p) {
      BattleCharacter* c = Chara(p);
      EXPECT_EQ(c->GetStateKind(), 0) << "player " << p;
      EXPECT_EQ(c->GetScriptEntryIndex(), datagen::kSampleStance) << "player " << p;
      EXPECT_NEAR(c->GetPosition()->x, p == 0 ? -1.5f : 1.5f, 1e-3f) << "player " << p;
      EXPECT_EQ(c->GetFacing(), p) << "player " << p;
      EXPECT_EQ(c->IsKnockedOut(), 0) << "player " << p;
      EXPECT_EQ(c->IsDefeated(), 0) << "player " << p;
      EXPECT_EQ(c->GetGauge(kGaugeVitality).value, c->GetGauge(kGaugeVitality).maximum) << "player " << p;
      EXPECT_GT(c->GetGauge(kGaugeVitality).value, 0) << "player " << p;
      EXPECT_NE(c->GetEffectiveMask(1) | c->GetEffectiveMask(3), 0u) << "player " << p;
    }
  }
};

class KnockoutInTheFirstRound : public CharacterRounds, public ::testing::WithParamInterface<int32_t> {};

// One side knocks the other out in the first round of three. The loser used to start the second
// round lying where the first left it, with full vitality, out of reach of every blow: the pose
// the round flow had asked of it (taken only once it stands) outlived the round.
TEST_P(KnockoutInTheFirstRound, TheSecondRoundStartsWithBothStandingAndTheMatchEnds) {
  const int32_t winner = GetParam();
  const int32_t loser = 1 - winner;
  ASSERT_TRUE(StartFight());
  BattleSystem& battle = BattleSystem::Instance();
  RoundJudge* judge = battle.GetRoundJudge();
  ASSERT_EQ(battle.GetSetup()->rounds, 3);
  gScript = Pounding(winner);
  ASSERT_GE(RunUntilPhase(kPhaseRoundEnd, 4000), 0) << "the first round's knock-out";
  ASSERT_NE(judge->GetFinishKind(), kFinishTimeOver);
  ASSERT_EQ(judge->GetRoundWinner(), winner);
  ASSERT_EQ(Chara(loser)->IsKnockedOut(), 1);

  // The second round: the fighters stand still through its call and the fight's first frames.
  gScript = nullptr;
  ASSERT_GE(RunUntilPhase(kPhaseRoundStart, 3000), 0) << "the second round's call";
  EXPECT_EQ(judge->GetRoundIndex(), 1);
  ASSERT_GE(RunUntilPhase(kPhaseFight, 400), 0);
  Fight([](int32_t, uint32_t*) {}, 30);
  ExpectBothReadyForARound();

  // The winner's blows reach the loser again, and the match comes to its end.
  Fixed whole = 0;
  Chara(loser)->GetVitality(&whole);
  gScript = Pounding(winner);
  EXPECT_GE(RunUntil([&] {
    Fixed now = 0;
    Chara(loser)->GetVitality(&now);
    return now < whole;
  }, 600), 0) << "a blow on the loser in the second round";
  ASSERT_GE(RunUntil([&] { return battle.IsFinished() != 0; }, 8000), 0) << "phase " << battle.GetPhase();
  EXPECT_EQ(battle.GetBattleRecord()->matchWinner, winner);
  EXPECT_EQ(judge->GetMatchRecord(winner)->wins, 2);
  EXPECT_EQ(judge->GetMatchRecord(loser)->wins, 0);
}

INSTANTIATE_TEST_SUITE_P(EitherSide, KnockoutInTheFirstRound, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return info.param == 0 ? std::string("Player0Wins") : std::string("Player1Wins");
                         });

// Where a fighter is when a round's clock runs out, and who.
struct ClockCase {
  const char* name;
  int32_t player;
  // Done to the fighter on the first frame after the clock reached 0.
  void (*atTimeOver)(BattleCharacter* c);
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

// A round ended by the clock waits for the fighters to stand before it goes on. Whatever state a
// fighter is left in, the round ends, the next is called and both stand in it.
class RoundEndedByTheClock : public CharacterRounds, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(RoundEndedByTheClock, EndsInBoundedFramesAndTheNextRoundStartsStanding) {
  const ClockCase& c = GetParam();
  ASSERT_TRUE(StartFight(FixedFromInt(3)));
  BattleSystem& battle = BattleSystem::Instance();
  ASSERT_GE(RunUntilPhase(kPhaseRoundEnd, 400), 0) << "three seconds of fight";
  ASSERT_EQ(battle.GetRoundJudge()->GetFinishKind(), kFinishTimeOver);
  c.atTimeOver(Chara(c.player));
  // The finish call and 120 frames of slow-down, then the wait for both to stand, 600 frames at
  // most: the round's result comes within 1000 frames. Its poses (600 frames at most), 40 frames
  // and the fade: the next round's call within 1600 more.
  EXPECT_GE(RunUntilPhase(kPhaseRoundResult, 1000), 0) << "phase " << battle.GetPhase() << " step " << battle.GetStep();
  ASSERT_GE(RunUntilPhase(kPhaseRoundStart, 1600), 0) << "phase " << battle.GetPhase() << " step " << battle.GetStep();
  EXPECT_EQ(battle.GetRoundJudge()->GetRoundIndex(), 1);
  ASSERT_GE(RunUntilPhase(kPhaseFight, 400), 0);
  Fight([](int32_t, uint32_t*) {}, 30);
  ExpectBothReadyForARound();
}

const ClockCase kClockCases[] = {
    {"BothStanding", 0, [](BattleCharacter*) {}},
    // A pose whose script holds its last frame for good: the one the round flow gives a loser.
    {"Player0InAPoseThatNeverEnds", 0, [](BattleCharacter* c) { c->SetPendingPose(datagen::kSampleLoss, 1); }},
    {"Player1InAPoseThatNeverEnds", 1, [](BattleCharacter* c) { c->SetPendingPose(datagen::kSampleLoss, 1); }},
    // Lying down gets up when its time is over.
    {"Player0LyingDown", 0, [](BattleCharacter* c) { c->SetStateRequest(19, 0, datagen::kSampleDown, 0); }},
    // A blow that lands once the clock has run out knocks out for good.
    {"Player1KnockedOutAfterTheClock", 1,
     [](BattleCharacter* c) {
       c->SetKnockedOut(1);
       c->SetStateRequest(19, 0, datagen::kSampleDown, 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, RoundEndedByTheClock, ::testing::ValuesIn(kClockCases),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// Each fighter's vitality when the clock runs out, in percent of its maximum.
struct TimeOverCase {
  const char* name;
  int32_t percent[2];
};

void PrintTo(const TimeOverCase& c, std::ostream* os) { *os << c.name; }

// A round lost on time is lost on one's feet: the loser, or both fighters of a drawn round, take
// the round-loss pose and stay standing in it until the next round is called. (Only a knocked-out
// loser lies down; it never takes the pose.)
class RoundLostOnTime : public CharacterRounds, public ::testing::WithParamInterface<TimeOverCase> {};

TEST_P(RoundLostOnTime, TheLoserTakesItsPoseStanding) {
  constexpr int32_t kHeadPoint = 3;  // the body point on the head bone
  const TimeOverCase& c = GetParam();
  ASSERT_TRUE(StartFight(FixedFromInt(3)));
  BattleSystem& battle = BattleSystem::Instance();
  float standingHead[2];
  for (int32_t p = 0; p < 2; ++p) {
    BattleCharacter* fighter = Chara(p);
    standingHead[p] = fighter->GetPointPosition(kHeadPoint)->y;
    ASSERT_GT(standingHead[p], 1.0f) << "player " << p;
    const Fixed left = static_cast<Fixed>(int64_t{fighter->GetGauge(kGaugeVitality).maximum} * c.percent[p] / 100);
    // Vitality recovers only up to the recoverable bound: lowered with it, the lead holds.
    fighter->SetGaugeValue(kGaugeRecoverable, left);
    fighter->SetGaugeValue(kGaugeVitality, left);
  }
  ASSERT_GE(RunUntilPhase(kPhaseRoundEnd, 400), 0) << "three seconds of fight";
  ASSERT_EQ(battle.GetRoundJudge()->GetFinishKind(), kFinishTimeOver);
  const int32_t winner = c.percent[0] == c.percent[1] ? -1 : (c.percent[0] > c.percent[1] ? 0 : 1);
  ASSERT_EQ(battle.GetRoundJudge()->GetRoundWinner(), winner);

  bool posed[2] = {false, false};
  float lowestHead[2] = {standingHead[0], standingHead[1]};
  const int32_t frames = RunUntil([&] {
    for (int32_t p = 0; p < 2; ++p) {
      if (p == winner) continue;
      if (Chara(p)->GetScriptEntryIndex() == datagen::kSampleLoss) posed[p] = true;
      lowestHead[p] = std::min(lowestHead[p], Chara(p)->GetPointPosition(kHeadPoint)->y);
    }
    return battle.GetPhase() == kPhaseRoundStart;
  }, 2600);
  ASSERT_GE(frames, 0) << "phase " << battle.GetPhase() << " step " << battle.GetStep();
  for (int32_t p = 0; p < 2; ++p) {
    if (p == winner) continue;
    EXPECT_TRUE(posed[p]) << "player " << p << " took the round-loss pose";
    // Bowed, but on its feet: a fall puts the head near the floor.
    EXPECT_GT(lowestHead[p], 0.75f * standingHead[p]) << "player " << p;
  }
}

const TimeOverCase kTimeOverCases[] = {
    {"Player1Behind", {100, 90}},
    {"Player0Behind", {90, 100}},
    {"Draw", {100, 100}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RoundLostOnTime, ::testing::ValuesIn(kTimeOverCases),
                         [](const ::testing::TestParamInfo<TimeOverCase>& info) { return std::string(info.param.name); });

// What a round leaves running ends with it: a stun condition running when the round ends and
// the gauges' delays restarted in its last frames are cleared when the next round starts, so no
// fighter starts it stunned (a stance request in the condition turns into the stun state) or with
// a gauge held back.
TEST_F(CharacterRounds, TheNextRoundStartsWithTheStunConditionAndTheGaugeDelaysCleared) {
  ASSERT_TRUE(StartFight(FixedFromInt(3)));
  BattleSystem& battle = BattleSystem::Instance();
  // Through the fight, every frame: a stun gain (no condition), a super-combo spend and damage's
  // recovery delay restart the three delays.
  ASSERT_GE(RunUntil([&] {
    if (battle.IsFighting()) {
      for (int32_t p = 0; p < 2; ++p) {
        Chara(p)->AddStun(kFixedOne, 4, 0);
        Chara(p)->SubtractSuper(kFixedOne, 0);
        Chara(p)->SetVitalityDelay(FixedFromInt(60));
      }
    }
    return battle.GetPhase() == kPhaseRoundEnd;
  }, 400), 0) << "three seconds of fight";
  for (int32_t p = 0; p < 2; ++p) {
    ASSERT_GT(Chara(p)->GetStunDelay(), 0) << "player " << p;
    ASSERT_GT(Chara(p)->GetSuperDelay(), 0) << "player " << p;
    ASSERT_GT(Chara(p)->GetVitalityDelay(), 0) << "player " << p;
  }
  // On the round's last step both fall into the stun condition, whose 180 frames outlast it.
  ASSERT_GE(RunUntil([&] { return battle.GetPhase() == kPhaseRoundResult && battle.GetStep() == 3; }, 2000), 0)
      << "phase " << battle.GetPhase() << " step " << battle.GetStep();
  for (int32_t p = 0; p < 2; ++p) Chara(p)->SetStunState(2);
  int32_t stateAtTheEnd[2] = {0, 0};
  ASSERT_GE(RunUntil([&] {
    if (battle.GetPhase() == kPhaseRoundStart) return true;
    for (int32_t p = 0; p < 2; ++p) stateAtTheEnd[p] = Chara(p)->GetStunState();
    return false;
  }, 600), 0) << "the second round's call";
  for (int32_t p = 0; p < 2; ++p) {
    ASSERT_EQ(stateAtTheEnd[p], 2) << "player " << p << ": the condition ran to the round's end";
    BattleCharacter* c = Chara(p);
    EXPECT_EQ(c->GetStunState(), 0) << "player " << p;
    EXPECT_EQ(c->GetStunTimer(), 0) << "player " << p;
    EXPECT_EQ(c->GetStunDelay(), 0) << "player " << p;
    EXPECT_EQ(c->GetSuperDelay(), 0) << "player " << p;
    EXPECT_EQ(c->GetVitalityDelay(), 0) << "player " << p;
  }
  ASSERT_GE(RunUntilPhase(kPhaseFight, 400), 0);
  Fight([](int32_t, uint32_t*) {}, 30);
  ExpectBothReadyForARound();
  for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(Chara(p)->GetStunState(), 0) << "player " << p;
}

}  // namespace

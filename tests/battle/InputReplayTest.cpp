#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BattleTestWorld.h"
#include "battle/InputReplay.h"

namespace {

class ReplayFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(replay.Initialize(), kOk); }
  void TearDown() override { replay.Shutdown(); }
  InputReplay& replay = InputReplay::Instance();
};

// Words that change now and then, with runs, from the frame number.
void ScriptedInput(int64_t frame, uint32_t* word0, uint32_t* word1) {
  const uint32_t mix = static_cast<uint32_t>(frame) * 2654435761u;
  *word0 = ((mix >> 13) % 7 == 0) ? ((mix >> 3) & 0x7F) : 0;
  *word1 = ((mix >> 17) % 5 == 0) ? ((mix >> 9) & 0x3F) : 0;
}

// Plays a whole mode-4 match of two humans whose inputs deal the damage, then ends the battle.
BattleRecord PlayMatch(BattleTestWorld& world, const BattleSetup* setup, int32_t replayMode,
                       InputScript input) {
  world.input = std::move(input);
  world.inputDeals = true;
  world.frame = 0;
  BattleSetupBuilder builder;
  if (setup != nullptr) {
    builder.SetSetup(*setup);
  } else {
    world.FillBuilder(&builder);
    builder.SetPlayerKind(1, 0);
    builder.SetRoundTime(FixedFromInt(30));
  }
  builder.SetReplayMode(replayMode);
  BattleRecord record;
  record.Reset();
  EXPECT_TRUE(world.StartBattle(&builder));
  EXPECT_TRUE(world.RunUntil([&] { return world.battle.IsFinished() != 0; }, 40000));
  EXPECT_EQ(world.battle.GetOutcome(), kOutcomeMode4Over);
  std::memcpy(&record, world.battle.GetBattleRecord(), sizeof(record));
  world.battle.End();
  return record;
}

}  // namespace

TEST_F(ReplayFixture, SlotsOutsideTheSevenAreRefused) {
  EXPECT_EQ(replay.StartRecording(7), 0);
  EXPECT_EQ(replay.StartPlayback(-1), 0);
  EXPECT_EQ(replay.GetMode(), InputReplay::kIdle);
  ASSERT_EQ(replay.StartRecording(6), 1);
  EXPECT_EQ(replay.StartPlayback(7), 0);
  EXPECT_EQ(replay.IsRecording(), 1);  // the mode stays as it was
  replay.Stop();
}

TEST_F(ReplayFixture, RecordingStoresRunsAndIdleLeavesTheWords) {
  uint32_t a = 9, b = 4;
  replay.ProcessInputs(&a, &b);
  EXPECT_EQ(a, 9u);
  EXPECT_EQ(b, 4u);
  ASSERT_EQ(replay.StartRecording(2), 1);
  EXPECT_EQ(replay.IsActive(), 1);
  for (int i = 0; i < 3; ++i) {
    uint32_t w0 = 0x410, w1 = 0xC0000001u;  // player 1's value keeps its low 30 bits
    replay.ProcessInputs(&w0, &w1);
  }
  replay.Stop();
  EXPECT_EQ(replay.GetMode(), InputReplay::kIdle);
  EXPECT_EQ(replay.GetSlot(), -1);
  const RleWordBuffer* buffer = replay.GetBuffer(2, 0);
  ASSERT_EQ(buffer->GetWordsWritten(), 2);  // one literal, then one run word
  EXPECT_EQ(buffer->GetWords()[0], 0x410u << 2);
  EXPECT_EQ(buffer->GetWords()[1], (2u << 2) | 1);
  EXPECT_EQ(replay.GetBuffer(2, 1)->GetAt(1), 1u);
  EXPECT_EQ(replay.GetBuffer(7, 0), nullptr);
}

// Three frames of 0 are one run word, the value in force before any literal.
TEST_F(ReplayFixture, ARecordingThatStartsWithZeroIsOneRunWord) {
  ASSERT_EQ(replay.StartRecording(3), 1);
  for (int i = 0; i < 3; ++i) {
    uint32_t w0 = 0, w1 = 0;
    replay.ProcessInputs(&w0, &w1);
  }
  replay.Stop();
  const RleWordBuffer* buffer = replay.GetBuffer(3, 0);
  ASSERT_EQ(buffer->GetWordsWritten(), 1);
  EXPECT_EQ(buffer->GetWords()[0], (3u << 2) | 1);
  EXPECT_EQ(buffer->GetFramesPushed(), 3);
  EXPECT_EQ(buffer->GetAt(3), 0u);
}

TEST_F(ReplayFixture, PlaybackReplaysEveryRecordedFrameOnce) {
  ASSERT_EQ(replay.StartRecording(0), 1);
  const uint32_t recorded[5][2] = {{1, 2}, {1, 2}, {3, 0}, {3, 0}, {5, 6}};
  for (const auto& words : recorded) {
    uint32_t w0 = words[0], w1 = words[1];
    replay.ProcessInputs(&w0, &w1);
  }
  replay.Stop();
  ASSERT_EQ(replay.StartPlayback(0), 1);
  EXPECT_EQ(replay.IsPlaying(), 1);
  for (const auto& words : recorded) {
    EXPECT_EQ(replay.IsPlaying(), 1);
    uint32_t w0 = 77, w1 = 77;
    replay.ProcessInputs(&w0, &w1);
    EXPECT_EQ(w0, words[0]);
    EXPECT_EQ(w1, words[1]);
  }
  EXPECT_EQ(replay.GetMode(), InputReplay::kIdle);  // ended with the recorded data
  uint32_t w0 = 77, w1 = 77;
  replay.ProcessInputs(&w0, &w1);
  EXPECT_EQ(w0, 77u);

  // A slot never recorded yields 0 and does not end by itself.
  ASSERT_EQ(replay.StartPlayback(4), 1);
  for (int i = 0; i < 10; ++i) {
    uint32_t x = 5, y = 5;
    replay.ProcessInputs(&x, &y);
    EXPECT_EQ(x, 0u);
  }
  EXPECT_EQ(replay.IsPlaying(), 1);
  replay.Flush();
  EXPECT_EQ(replay.IsActive(), 0);
}

TEST_F(ReplayFixture, RecordingSetupIsNormalised) {
  BattleSetup setup;
  setup.Reset();
  setup.battleMode = 1;
  setup.replayMode = 1;
  setup.lanFlag = 1;
  setup.roundTime = -FixedFromInt(2);
  setup.difficulty = 5;
  setup.players[0].playerKind = 0;
  setup.players[1].playerKind = 2;
  setup.players[1].carriedScore = 900;
  setup.players[1].winStreak = 4;
  setup.players[1].computerStrength = 3;
  setup.players[1].statistics[10] = 8;
  setup.players[1].options[27] = 50;
  setup.players[1].statisticCondition[0] = 12;
  replay.PrepareSetup(&setup);
  const BattleSetup* saved = replay.GetSavedSetup();
  EXPECT_EQ(std::memcmp(saved, &setup, sizeof(setup)), 0);
  EXPECT_EQ(saved->battleMode, 4);
  EXPECT_EQ(saved->lanFlag, 0);
  EXPECT_EQ(saved->replayMode, 1);
  EXPECT_EQ(saved->roundTime, FixedFromInt(99));
  EXPECT_EQ(saved->difficulty, 5);  // the other common words keep their values
  EXPECT_EQ(saved->players[1].playerKind, 0);
  EXPECT_EQ(saved->players[1].carriedScore, 0);
  EXPECT_EQ(saved->players[1].winStreak, 0);
  EXPECT_EQ(saved->players[1].computerStrength, -1);
  EXPECT_EQ(saved->players[1].statistics[10], 0);
  EXPECT_EQ(saved->players[1].statisticCondition[0], -1);
  EXPECT_EQ(saved->players[1].options[27], 50);

  BattleSetup other;
  other.Reset();
  other.battleMode = 1;
  const BattleSetup before = other;
  replay.PrepareSetup(&other);  // replay mode 0: untouched
  EXPECT_EQ(std::memcmp(&before, &other, sizeof(other)), 0);
}

// The same setup and inputs give a byte-identical record; a recorded match played back from its
// saved setup, with other live inputs, gives that record again.
TEST(InputReplay, ARecordedMatchReplaysToTheSameRecord) {
  BattleTestWorld world;
  const BattleRecord first = PlayMatch(world, nullptr, 1, ScriptedInput);
  BattleSetup saved;
  std::memcpy(&saved, InputReplay::Instance().GetSavedSetup(), sizeof(saved));
  EXPECT_EQ(saved.battleMode, 4);
  const BattleRecord second = PlayMatch(world, nullptr, 1, ScriptedInput);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof(BattleRecord)), 0);
  EXPECT_EQ(first.players[0].wonRounds[7] + first.players[1].wonRounds[7] >= 2, true);

  const BattleRecord replayed = PlayMatch(world, &saved, 2, [](int64_t, uint32_t* w0, uint32_t* w1) {
    *w0 = 0x3F;  // live inputs that would end the match differently
    *w1 = 0;
  });
  EXPECT_EQ(std::memcmp(&first, &replayed, sizeof(BattleRecord)), 0);
}

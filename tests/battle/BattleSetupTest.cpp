/*
 * Checks the battle setup record and its builder at the byte level, then how the builder holds
 * resource requests through the module registry, and two decoders for option items and event
 * conditions. Each player's block is 544 bytes starting at offset 0 (player 1 at 544), with
 * options at 128, statistics at 300 and the statistic condition at 524 inside a block; the common
 * words start at 1088. WordAt reads any int32 at a byte offset, so offsets are tested without the
 * struct definitions. RegistryFixture swaps in a logging module so every request and release the
 * builder sends can be seen in order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/BattleOptionDecoding.h"
#include "battle/BattleSetup.h"
#include "battle/BattleSetupBuilder.h"
#include "battle/ResourceModuleRegistry.h"

namespace {

// memcpy reads the four bytes whatever their alignment and without reading the record through an
// int32_t pointer.
int32_t WordAt(const void* record, size_t offset) {
  int32_t word;
  std::memcpy(&word, static_cast<const char*>(record) + offset, sizeof(word));
  return word;
}

// A resource module that logs every call, so tests see which requests the builder holds.
class LoggingModule : public ResourceModule {
 public:
  // One logged call: the request's kind and its second word, which carries the player's character
  // id for character requests and the stage for stage requests in the tests below.
  struct Call {
    char what;  // 'R' request, 'X' release
    int32_t kind;
    int32_t word1;
  };
  // initResult lets a test make initialisation fail with its own code.
  int32_t Initialize() override { return initResult; }
  void Shutdown() override { ++shutdowns; }
  void Request(const ResourceRequest& r, uint32_t) override { calls.push_back({'R', r.Kind(), r.words[1]}); }
  void Release(const ResourceRequest& r) override { calls.push_back({'X', r.Kind(), r.words[1]}); }
  void ReleaseAll() override {}
  // Records every kind it is asked about so the order of readiness checks can be compared, and
  // answers not ready only for notReadyKind.
  int32_t IsReady(const ResourceRequest& r) override {
    asked.push_back(r.Kind());
    return r.Kind() == notReadyKind ? 0 : 1;
  }

  int32_t initResult = 0;
  int32_t notReadyKind = -1;
  int shutdowns = 0;
  std::vector<Call> calls;
  std::vector<int32_t> asked;
};

// Registry entries are plain functions with no context, so the module under test is reached
// through this global; tests set it before Initialize and clear it afterwards.
LoggingModule* gModule = nullptr;
ResourceModule* LoggingEntry() { return gModule; }

class RegistryFixture : public ::testing::Test {
 protected:
  // Shutdown comes first so the new entries take effect on the next Initialize; entry 1 returns no
  // module, and the test of the registry below shows a missing module is skipped.
  void SetUp() override {
    gModule = &module;
    auto& registry = ResourceModuleRegistry::Instance();
    registry.Shutdown();
    registry.SetEntry(2, LoggingEntry);
    // The logging module stands in for every loader: no character files exist here.
    registry.SetEntry(1, []() -> ResourceModule* { return nullptr; });
    ASSERT_EQ(registry.Initialize(), 0);
  }
  void TearDown() override {
    auto& registry = ResourceModuleRegistry::Instance();
    registry.Shutdown();
    // Restoring the default entries keeps later tests from running against the logging module or
    // the null entry.
    registry.RestoreDefaultEntries();
    gModule = nullptr;
  }
  LoggingModule module;
};

// Heap-allocated so a test can destroy it at a chosen moment through unique_ptr and watch the
// releases; sets battle mode, stage 3 and characters 4 and 5 with costume and colour, enough for
// RequestAll to succeed.
BattleSetupBuilder* MakeCompleteBuilder() {
  auto* builder = new BattleSetupBuilder;
  builder->SetBattleMode(0);
  builder->SetStage(3);
  for (int p = 0; p < 2; ++p) {
    builder->SetCharacterId(p, 4 + p);
    builder->SetCostume(p, 0);
    builder->SetColour(p, 1);
  }
  return builder;
}

}  // namespace

// Fixed-point words are stored shifted by 16, so -65536 is -1.0, 1000 << 16 is 1000.0 and 99 << 16
// a round time of 99; 544 + 76 is player 1's entrance kind, and 1104 (battle mode) and 1140
// (stage) reset to -1.
TEST(BattleSetup, ResetValuesLandAtTheirOffsets) {
  BattleSetup setup;
  setup.Reset();
  const struct {
    size_t offset;
    int32_t value;
  } cases[] = {
      {0, -1},      {12, -1},     {20, -65536}, {36, 0},       {40, 1000 << 16}, {48, 400 << 16},
      {56, -65536}, {72, -1},     {76, 1},      {116, -1},     {128, 1},         {128 + 4 * 23, 0},
      {128 + 4 * 9, 1}, {524, -1}, {540, -1},   {544 + 76, 1}, {1088, 2},        {1092, 99 << 16},
      {1096, 1},    {1100, 1},    {1104, -1},   {1108, 2},     {1112, 3},        {1116, 6},
      {1128, 1},    {1136, 2},    {1140, -1},   {1144, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(WordAt(&setup, c.offset), c.value) << "offset " << c.offset;
}

// Rounds needed to win are a majority: 3 gives 2, 1 gives 1, 5 gives 3.
TEST(BattleSetup, RoundsToWin) {
  BattleSetup setup;
  setup.Reset();
  for (const auto& [rounds, wins] : {std::pair{3, 2}, {1, 1}, {5, 3}}) {
    setup.rounds = rounds;
    EXPECT_EQ(setup.RoundsToWin(), wins);
  }
}

TEST(BattleRecord, ResetValues) {
  BattleRecord record;
  record.Reset();
  EXPECT_EQ(WordAt(&record, 544), 0);
  EXPECT_EQ(WordAt(&record, 576), -1);
  EXPECT_EQ(WordAt(&record, 584), -1);
  EXPECT_EQ(WordAt(&record, 588), 0);
  EXPECT_EQ(WordAt(&record, 604 + 580), -1);
  EXPECT_EQ(WordAt(&record, 1212), -1);
  EXPECT_EQ(WordAt(&record, 1216), 0);
}

// Setting option 23 to -2 after 1 leaves 0, not 1, and option 27 takes 0 for 150, while option 21
// keeps 150: an option's own range decides; index 43 is past the last option and its getter
// answers -1.
TEST(BattleSetupBuilder, OptionSetterRangeRule) {
  BattleSetupBuilder builder;
  builder.SetOption(0, 23, 1);
  builder.SetOption(0, 23, -2);
  EXPECT_EQ(builder.GetOption(0, 23), 0);
  builder.SetOption(0, 21, 150);
  EXPECT_EQ(builder.GetOption(0, 21), 150);
  builder.SetOption(0, 27, 150);
  EXPECT_EQ(builder.GetOption(0, 27), 0);
  builder.SetOption(0, 43, 1);  // out of range: ignored
  EXPECT_EQ(builder.GetOption(0, 43), -1);
  EXPECT_EQ(builder.GetStatistic(0, 56), 0);
}

TEST(BattleSetupBuilder, ResetGivesHumanPlayersOnTheirOwnPads) {
  BattleSetupBuilder builder;
  EXPECT_EQ(builder.GetPlayerKind(0), 0);
  EXPECT_EQ(builder.GetPlayerKind(1), 0);
  EXPECT_EQ(builder.GetPadIndex(0), 0);
  EXPECT_EQ(builder.GetPadIndex(1), 1);
  EXPECT_EQ(builder.GetPlayerKind(2), -1);
}

// The copy stops after ten characters, and the word at 104 of player 0's block stays 0, so nothing
// is written past the name; a null name empties it again.
TEST(BattleSetupBuilder, NameIsCutAtTenCharactersAndNullEmptiesIt) {
  BattleSetupBuilder builder;
  EXPECT_EQ(builder.GetName(0), nullptr);
  builder.SetName(0, u"ABCDEFGHIJKLMN");
  ASSERT_NE(builder.GetName(0), nullptr);
  EXPECT_EQ(std::u16string(builder.GetName(0), 10), u"ABCDEFGHIJ");
  EXPECT_EQ(WordAt(builder.GetPlayer(0), 104), 0);  // nothing written past the name
  builder.SetName(0, nullptr);
  EXPECT_EQ(builder.GetName(0), nullptr);
}

TEST(BattleSetupBuilder, GaugeWordsAndStatisticCondition) {
  BattleSetupBuilder builder;
  builder.SetGaugeWord(1, 4, 500 << 16);
  EXPECT_EQ(builder.GetPlayer(1)->superGauge, 500 << 16);
  // An index above 55 leaves the stored index at its reset -1, while the following word still
  // takes 3; index 55 is stored.
  builder.SetStatisticCondition(0, 60, 3, 2);  // index above 55 is not stored
  EXPECT_EQ(builder.GetPlayer(0)->statisticCondition[0], -1);
  EXPECT_EQ(builder.GetPlayer(0)->statisticCondition[1], 3);
  builder.SetStatisticCondition(0, 55, 3, 2);
  EXPECT_EQ(builder.GetPlayer(0)->statisticCondition[0], 55);
}

TEST_F(RegistryFixture, RequestAllNeedsEveryWordAndSendsInOrder) {
  BattleSetupBuilder builder;
  // Battle mode is still -1 after reset, so nothing is requested and no call reaches the module.
  EXPECT_EQ(builder.RequestAll(), 0);  // battle mode still unset
  EXPECT_TRUE(module.calls.empty());

  std::unique_ptr<BattleSetupBuilder> complete(MakeCompleteBuilder());
  ASSERT_EQ(complete->RequestAll(), 1);
  ASSERT_EQ(module.calls.size(), 5u);
  // Kinds in sending order: one common request (0), one per player's character (1, 1), the stage
  // (2), and the whole setup (3).
  const int32_t kinds[] = {0, 1, 1, 2, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(module.calls[i].what, 'R');
    EXPECT_EQ(module.calls[i].kind, kinds[i]);
  }
  EXPECT_EQ(complete->IsEverythingRequested(), 1);
  // A second RequestAll still reports success but sends nothing, since each request is already
  // held.
  EXPECT_EQ(complete->RequestAll(), 1);
  EXPECT_EQ(module.calls.size(), 5u);  // held requests are not sent again
}

TEST_F(RegistryFixture, SettersReleaseTheRequestsThatCarryTheirWords) {
  std::unique_ptr<BattleSetupBuilder> builder(MakeCompleteBuilder());
  ASSERT_EQ(builder->RequestAll(), 1);
  module.calls.clear();

  // A costume is carried by two requests, so both are released, the whole setup first and then
  // player 1's character with id 5; the common request is still held.
  builder->SetCostume(1, 2);  // whole setup, then player 1's character
  ASSERT_EQ(module.calls.size(), 2u);
  EXPECT_EQ(module.calls[0].kind, 3);
  EXPECT_EQ(module.calls[1].kind, 1);
  EXPECT_EQ(module.calls[1].word1, 5);
  EXPECT_EQ(builder->IsCommonRequested(), 1);
  EXPECT_EQ(builder->IsCharacterRequested(1), 0);

  module.calls.clear();
  // Setting the stage it already has keeps the request; a new stage releases the old one, carrying
  // stage 3.
  builder->SetStage(3);  // unchanged stage keeps its request
  EXPECT_TRUE(module.calls.empty());
  builder->SetStage(4);
  ASSERT_EQ(module.calls.size(), 1u);
  EXPECT_EQ(module.calls[0].kind, 2);
  EXPECT_EQ(module.calls[0].word1, 3);

  module.calls.clear();
  // The win limit is a common word, so only the common request (kind 0) is released.
  builder->SetWinLimit(2);
  ASSERT_EQ(module.calls.size(), 1u);
  EXPECT_EQ(module.calls[0].kind, 0);

  module.calls.clear();
  // By now kinds 0, 2, 3 and player 1's character have been released, so destruction releases only
  // player 0's character, id 4.
  builder.reset();  // destruction releases what is still held
  ASSERT_EQ(module.calls.size(), 1u);
  EXPECT_EQ(module.calls[0].kind, 1);
  EXPECT_EQ(module.calls[0].word1, 4);
}

// IsSetupReady asks in sending order 0, 1, 1, 2 and stops at the stage, which is not ready, so
// kind 3 is never asked; once nothing is held back it reports 1.
TEST_F(RegistryFixture, SetupReadinessStopsAtTheFirstEntryNotReady) {
  std::unique_ptr<BattleSetupBuilder> builder(MakeCompleteBuilder());
  auto& registry = ResourceModuleRegistry::Instance();
  module.notReadyKind = 2;
  EXPECT_EQ(registry.IsSetupReady(builder->GetSetup()), 0);
  EXPECT_EQ(module.asked, (std::vector<int32_t>{0, 1, 1, 2}));
  module.notReadyKind = -1;
  EXPECT_EQ(registry.IsSetupReady(builder->GetSetup()), 1);
}

TEST(ResourceModuleRegistry, UninitialisedAnswersNotReadyAndNullEntriesAreSkipped) {
  auto& registry = ResourceModuleRegistry::Instance();
  registry.Shutdown();
  // Before Initialize every request is answered as not ready; after it, kind 7 is answered as
  // ready.
  EXPECT_EQ(registry.IsReady(ResourceRequest(kRequestCommon)), 0);
  ASSERT_EQ(registry.Initialize(), 0);
  EXPECT_EQ(registry.IsReady(ResourceRequest(7)), 1);
  registry.Shutdown();
}

// The failing module's code -5 is passed through and the registry stays uninitialised; with no
// fixture here, the test restores the entries and clears the global itself.
TEST(ResourceModuleRegistry, FailingEntryStopsInitialisation) {
  LoggingModule failing;
  failing.initResult = -5;
  gModule = &failing;
  auto& registry = ResourceModuleRegistry::Instance();
  registry.Shutdown();
  registry.SetEntry(3, LoggingEntry);
  EXPECT_EQ(registry.Initialize(), -5);
  EXPECT_FALSE(registry.IsInitialized());
  registry.RestoreDefaultEntries();
  gModule = nullptr;
}

// Items are applied in array order, so a later item wins when two set the same option, as option
// 33 shows; values outside an option's range leave it as it was, and the call still returns 1 with
// code 999 in the list.
TEST(DecodeBattleOptionItems, ItemsApplyInOrder) {
  auto item = [](uint16_t code, int16_t value) {
    BattleOptionItem it{};
    it.code = code;
    it.value = value;
    return it;
  };
  int32_t options[kBattleOptionCount];
  const BattleOptionItem items[] = {item(511, 0), item(404, 2), item(100, 50), item(101, 120),
                                    item(600, 150), item(202, 5), item(304, -3), item(999, 1)};
  EXPECT_EQ(DecodeBattleOptionItems(options, items, 8), 1);
  EXPECT_EQ(options[14], 0);
  EXPECT_EQ(options[33], 3);  // the later level item overwrites code 511's 6
  EXPECT_EQ(options[39], 50);  // -120 is out of range and leaves it
  EXPECT_EQ(options[21], 150);
  EXPECT_EQ(options[26], 8);
  EXPECT_EQ(options[28], 8);
  EXPECT_EQ(options[30], 0);
  EXPECT_EQ(options[0], 1);
}

// Each code is decoded with the same four other words (12, flags, 7, 9): word 1 is always copied
// as 12, while the statistic, mode and the last two words depend on the code's bits and the flags.
TEST(DecodeEventCondition, Table) {
  const struct {
    uint32_t code;
    uint32_t flags;
    int32_t statistic, mode, word3, word4;
  } cases[] = {
      {0, 0, 55, 2, 0, -1},
      {(1u << 16) | (16) | 1, 0, 19, 2, 0, -1},
      {(1u << 21) | (16) | 2, 0, 25, 3, 0, -1},
      {(1u << 30) | (64), 2, 45, 0, 7, -1},
      {(1u << 28) | (128) | 1, 6, 38, 2, 7, 9},
      {(1u << 22) | (16), 0, -1, 0, 0, -1},
      {(1u << 19) | (4096), 0, 39, 0, 0, -1},
      {(1u << 16) | (8), 0, -1, 0, 0, -1},
  };
  for (const auto& c : cases) {
    int32_t out[5];
    DecodeEventCondition({c.code, 12, c.flags, 7, 9}, out);
    EXPECT_EQ(out[0], c.statistic) << std::hex << c.code;
    EXPECT_EQ(out[1], 12);
    EXPECT_EQ(out[2], c.mode) << std::hex << c.code;
    EXPECT_EQ(out[3], c.word3);
    EXPECT_EQ(out[4], c.word4);
  }
}

// Every word setter of the builder lands at its byte offset and its getter reads it back.
TEST(BattleSetupBuilder, EverySetterWritesItsOffset) {
  using B = BattleSetupBuilder;
  // Each case pairs a setter with its getter and the byte offset the value must land on.
  struct Case {
    size_t offset;
    void (*set)(B&, int32_t);
    int32_t (*get)(const B&);
  };
  // The common words run every 4 bytes from 1088 to 1164; round time and the two mode-2 values are
  // read back through an out parameter.
  const Case common[] = {
      {1088, [](B& b, int32_t v) { b.SetDifficulty(v); }, [](const B& b) { return b.GetDifficulty(); }},
      {1092, [](B& b, int32_t v) { b.SetRoundTime(v); }, [](const B& b) { Fixed t; b.GetRoundTime(&t); return t; }},
      {1096, [](B& b, int32_t v) { b.SetTimerSpeedIndex(v); }, [](const B& b) { return b.GetTimerSpeedIndex(); }},
      {1100, [](B& b, int32_t v) { b.SetCommonWord(v); }, [](const B& b) { return b.GetCommonWord(); }},
      {1104, [](B& b, int32_t v) { b.SetBattleMode(v); }, [](const B& b) { return b.GetBattleMode(); }},
      {1108, [](B& b, int32_t v) { b.SetGameSpeedIndex(v); }, [](const B& b) { return b.GetGameSpeedIndex(); }},
      {1112, [](B& b, int32_t v) { b.SetRounds(v); }, [](const B& b) { return b.GetRounds(); }},
      {1116, [](B& b, int32_t v) { b.SetPostEffectQuality(v); }, [](const B& b) { return b.GetPostEffectQuality(); }},
      {1120, [](B& b, int32_t v) { b.SetLanFlag(v); }, [](const B& b) { return b.GetLanFlag(); }},
      {1124, [](B& b, int32_t v) { b.SetReplayMode(v); }, [](const B& b) { return b.GetReplayMode(); }},
      {1128, [](B& b, int32_t v) { b.SetContinueOffer(v); }, [](const B& b) { return b.GetContinueOffer(); }},
      {1132, [](B& b, int32_t v) { b.SetWinLimit(v); }, [](const B& b) { return b.GetWinLimit(); }},
      {1136, [](B& b, int32_t v) { b.SetPlayerCount(v); }, [](const B& b) { return b.GetPlayerCount(); }},
      {1140, [](B& b, int32_t v) { b.SetStage(v); }, [](const B& b) { return b.GetStage(); }},
      {1144, [](B& b, int32_t v) { b.SetMusicId(v); }, [](const B& b) { return b.GetMusicId(); }},
      {1148, [](B& b, int32_t v) { b.SetBattleNumber(v); }, [](const B& b) { return b.GetBattleNumber(); }},
      {1152, [](B& b, int32_t v) { b.SetFlagWord(v); }, [](const B& b) { return b.GetFlagWord(); }},
      {1156, [](B& b, int32_t v) { b.SetRandomSeed(v); }, [](const B& b) { return b.GetRandomSeed(); }},
      {1160, [](B& b, int32_t v) { b.SetMode2Time(v); }, [](const B& b) { Fixed t; b.GetMode2Time(&t); return t; }},
      {1164, [](B& b, int32_t v) { b.SetMode2Extra(v); }, [](const B& b) { Fixed t; b.GetMode2Extra(&t); return t; }},
  };
  // Incremented before every write so that each case writes a value no other case uses.
  int32_t value = 0x1234;
  for (const Case& c : common) {
    // A fresh builder per case, so a setter that wrote another case's offset would not be hidden
    // by earlier writes.
    BattleSetupBuilder builder;
    c.set(builder, ++value);
    EXPECT_EQ(WordAt(&builder.GetSetup(), c.offset), value) << "offset " << c.offset;
    EXPECT_EQ(c.get(builder), value) << "offset " << c.offset;
  }

  struct PlayerCase {
    size_t offset;
    void (*set)(B&, int, int32_t);
    int32_t (*get)(const B&, int);
  };
  // Offsets are relative to the player's block, which is added as 544 x p when the word is read.
  const PlayerCase player[] = {
      {0, [](B& b, int p, int32_t v) { b.SetCharacterId(p, v); }, [](const B& b, int p) { return b.GetCharacterId(p); }},
      {4, [](B& b, int p, int32_t v) { b.SetCostume(p, v); }, [](const B& b, int p) { return b.GetCostume(p); }},
      {8, [](B& b, int p, int32_t v) { b.SetColour(p, v); }, [](const B& b, int p) { return b.GetColour(p); }},
      {12, [](B& b, int p, int32_t v) { b.SetPlayerKind(p, v); }, [](const B& b, int p) { return b.GetPlayerKind(p); }},
      {16, [](B& b, int p, int32_t v) { b.SetPadIndex(p, v); }, [](const B& b, int p) { return b.GetPadIndex(p); }},
      {60, [](B& b, int p, int32_t v) { b.SetCarriedScore(p, v); }, [](const B& b, int p) { return b.GetCarriedScore(p); }},
      {64, [](B& b, int p, int32_t v) { b.SetContinues(p, v); }, [](const B& b, int p) { return b.GetContinues(p); }},
      {68, [](B& b, int p, int32_t v) { b.SetWinStreak(p, v); }, [](const B& b, int p) { return b.GetWinStreak(p); }},
      {72, [](B& b, int p, int32_t v) { b.SetComputerStrength(p, v); }, [](const B& b, int p) { return b.GetComputerStrength(p); }},
      {76, [](B& b, int p, int32_t v) { b.SetEntranceKind(p, v); }, [](const B& b, int p) { return b.GetEntranceKind(p); }},
      {80, [](B& b, int p, int32_t v) { b.SetCardFlag(p, v); }, [](const B& b, int p) { return b.GetCardFlag(p); }},
      {108, [](B& b, int p, int32_t v) { b.SetBattlePoints(p, v); }, [](const B& b, int p) { return b.GetBattlePoints(p); }},
      {112, [](B& b, int p, int32_t v) { b.SetWord112(p, v); }, [](const B& b, int p) { return b.GetWord112(p); }},
      {116, [](B& b, int p, int32_t v) { b.SetPlayerClass(p, v); }, [](const B& b, int p) { return b.GetPlayerClass(p); }},
      {120, [](B& b, int p, int32_t v) { b.SetWord120(p, v); }, [](const B& b, int p) { return b.GetWord120(p); }},
      {124, [](B& b, int p, int32_t v) { b.SetCommentWord(p, v); }, [](const B& b, int p) { return b.GetCommentWord(p); }},
      {128 + 4 * 26, [](B& b, int p, int32_t v) { b.SetOption(p, 26, v & 7); }, [](const B& b, int p) { return b.GetOption(p, 26); }},
      {300 + 4 * 17, [](B& b, int p, int32_t v) { b.SetStatistic(p, 17, v); }, [](const B& b, int p) { return b.GetStatistic(p, 17); }},
  };
  for (int p = 0; p < 2; ++p) {
    for (const PlayerCase& c : player) {
      BattleSetupBuilder builder;
      // Option 26 has a range, so it gets the fixed value 5 (its setter also masks to the low
      // three bits) rather than the running value.
      const int32_t v = (c.offset == 128 + 4 * 26) ? 5 : ++value;
      c.set(builder, p, v);
      EXPECT_EQ(WordAt(&builder.GetSetup(), 544 * p + c.offset), v) << "offset " << c.offset;
      EXPECT_EQ(c.get(builder, p), v) << "offset " << c.offset;
      // Player 2 does not exist: its setter writes nothing, and the getter answers 0 for
      // statistics (offsets 300 to 523) and -1 for every other word.
      c.set(builder, 2, 77);  // a bad player writes nothing
      EXPECT_EQ(c.get(builder, 2), c.offset >= 300 && c.offset < 524 ? 0 : -1);
    }
    // Ten gauge words per player at 20 + 4g, from 20 to 56, just before the carried score at 60.
    for (int g = 0; g < 10; ++g) {
      BattleSetupBuilder builder;
      builder.SetGaugeWord(p, g, ++value);
      EXPECT_EQ(WordAt(&builder.GetSetup(), 544 * p + 20 + 4 * g), value);
      Fixed out;
      builder.GetGaugeWord(p, g, &out);
      EXPECT_EQ(out, value);
    }
  }

  // The blocks: options, statistics and the statistic condition, or their reset values for null.
  BattleSetupBuilder builder;
  // The block is sized for statistics, which also covers the options indexed here up to 42 and the
  // condition's first five words.
  int32_t block[kBattleStatisticCount];
  for (int i = 0; i < kBattleStatisticCount; ++i) block[i] = 100 + i;
  builder.SetOptions(1, block);
  builder.SetStatistics(1, block);
  builder.SetStatisticConditionBlock(1, block);
  EXPECT_EQ(WordAt(&builder.GetSetup(), 544 + 128 + 4 * 42), 142);
  EXPECT_EQ(WordAt(&builder.GetSetup(), 544 + 300 + 4 * 55), 155);
  EXPECT_EQ(WordAt(&builder.GetSetup(), 544 + 524 + 4 * 4), 104);
  EXPECT_EQ(builder.GetOptions(1)[42], 142);
  EXPECT_EQ(builder.GetStatistics(1)[0], 100);
  EXPECT_EQ(builder.GetStatisticCondition(1)[2], 102);
  // A null block puts back the reset values: option 42 returns to 1, statistic 55 to 0 and
  // condition word 4 to -1.
  builder.SetOptions(1, nullptr);
  builder.SetStatistics(1, nullptr);
  builder.SetStatisticConditionBlock(1, nullptr);
  EXPECT_EQ(builder.GetOption(1, 42), 1);
  EXPECT_EQ(builder.GetStatistic(1, 55), 0);
  EXPECT_EQ(builder.GetStatisticCondition(1)[4], -1);
  // An out-of-range player has no block, so the getter returns null.
  EXPECT_EQ(builder.GetOptions(2), nullptr);
}

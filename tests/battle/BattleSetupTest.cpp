#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/BattleOptionDecoding.h"
#include "battle/BattleSetup.h"
#include "battle/BattleSetupBuilder.h"
#include "battle/ResourceModuleRegistry.h"

namespace {

int32_t WordAt(const void* record, size_t offset) {
  int32_t word;
  std::memcpy(&word, static_cast<const char*>(record) + offset, sizeof(word));
  return word;
}

// A resource module that logs every call, so tests see which requests the builder holds.
class LoggingModule : public ResourceModule {
 public:
  struct Call {
    char what;  // 'R' request, 'X' release
    int32_t kind;
    int32_t word1;
  };
  int32_t Initialize() override { return initResult; }
  void Shutdown() override { ++shutdowns; }
  void Request(const ResourceRequest& r, uint32_t) override { calls.push_back({'R', r.Kind(), r.words[1]}); }
  void Release(const ResourceRequest& r) override { calls.push_back({'X', r.Kind(), r.words[1]}); }
  void ReleaseAll() override {}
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

LoggingModule* gModule = nullptr;
ResourceModule* LoggingEntry() { return gModule; }

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gModule = &module;
    auto& registry = ResourceModuleRegistry::Instance();
    registry.Shutdown();
    registry.SetEntry(2, LoggingEntry);
    ASSERT_EQ(registry.Initialize(), 0);
  }
  void TearDown() override {
    auto& registry = ResourceModuleRegistry::Instance();
    registry.Shutdown();
    registry.RestoreDefaultEntries();
    gModule = nullptr;
  }
  LoggingModule module;
};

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
  builder.SetStatisticCondition(0, 60, 3, 2);  // index above 55 is not stored
  EXPECT_EQ(builder.GetPlayer(0)->statisticCondition[0], -1);
  EXPECT_EQ(builder.GetPlayer(0)->statisticCondition[1], 3);
  builder.SetStatisticCondition(0, 55, 3, 2);
  EXPECT_EQ(builder.GetPlayer(0)->statisticCondition[0], 55);
}

TEST_F(RegistryFixture, RequestAllNeedsEveryWordAndSendsInOrder) {
  BattleSetupBuilder builder;
  EXPECT_EQ(builder.RequestAll(), 0);  // battle mode still unset
  EXPECT_TRUE(module.calls.empty());

  std::unique_ptr<BattleSetupBuilder> complete(MakeCompleteBuilder());
  ASSERT_EQ(complete->RequestAll(), 1);
  ASSERT_EQ(module.calls.size(), 5u);
  const int32_t kinds[] = {0, 1, 1, 2, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(module.calls[i].what, 'R');
    EXPECT_EQ(module.calls[i].kind, kinds[i]);
  }
  EXPECT_EQ(complete->IsEverythingRequested(), 1);
  EXPECT_EQ(complete->RequestAll(), 1);
  EXPECT_EQ(module.calls.size(), 5u);  // held requests are not sent again
}

TEST_F(RegistryFixture, SettersReleaseTheRequestsThatCarryTheirWords) {
  std::unique_ptr<BattleSetupBuilder> builder(MakeCompleteBuilder());
  ASSERT_EQ(builder->RequestAll(), 1);
  module.calls.clear();

  builder->SetCostume(1, 2);  // whole setup, then player 1's character
  ASSERT_EQ(module.calls.size(), 2u);
  EXPECT_EQ(module.calls[0].kind, 3);
  EXPECT_EQ(module.calls[1].kind, 1);
  EXPECT_EQ(module.calls[1].word1, 5);
  EXPECT_EQ(builder->IsCommonRequested(), 1);
  EXPECT_EQ(builder->IsCharacterRequested(1), 0);

  module.calls.clear();
  builder->SetStage(3);  // unchanged stage keeps its request
  EXPECT_TRUE(module.calls.empty());
  builder->SetStage(4);
  ASSERT_EQ(module.calls.size(), 1u);
  EXPECT_EQ(module.calls[0].kind, 2);
  EXPECT_EQ(module.calls[0].word1, 3);

  module.calls.clear();
  builder->SetWinLimit(2);
  ASSERT_EQ(module.calls.size(), 1u);
  EXPECT_EQ(module.calls[0].kind, 0);

  module.calls.clear();
  builder.reset();  // destruction releases what is still held
  ASSERT_EQ(module.calls.size(), 1u);
  EXPECT_EQ(module.calls[0].kind, 1);
  EXPECT_EQ(module.calls[0].word1, 4);
}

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
  EXPECT_EQ(registry.IsReady(ResourceRequest(kRequestCommon)), 0);
  ASSERT_EQ(registry.Initialize(), 0);
  EXPECT_EQ(registry.IsReady(ResourceRequest(7)), 1);
  registry.Shutdown();
}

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

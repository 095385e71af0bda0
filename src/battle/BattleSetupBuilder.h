#pragma once
// Fills a BattleSetup field by field for the scenes that prepare a battle, and prefetches the
// battle's data: as soon as the common words, a player's character, the stage or the whole setup
// are known it sends the matching resource request, and withdraws it before the value changes.
#include <cstddef>
#include <cstdint>

#include "battle/BattleSetup.h"
#include "battle/ResourceRequest.h"

class BattleSetupBuilder {
 public:
  BattleSetupBuilder();
  ~BattleSetupBuilder();
  BattleSetupBuilder(const BattleSetupBuilder&) = delete;
  BattleSetupBuilder& operator=(const BattleSetupBuilder&) = delete;

  void Reset();
  const BattleSetup& GetSetup() const { return setup_; }
  void SetSetup(const BattleSetup& setup);

  // Common words.
  int32_t GetDifficulty() const { return setup_.difficulty; }
  void GetRoundTime(Fixed* out) const { *out = setup_.roundTime; }
  int32_t GetTimerSpeedIndex() const { return setup_.timerSpeedIndex; }
  int32_t GetCommonWord() const { return setup_.commonWord; }
  int32_t GetBattleMode() const { return setup_.battleMode; }
  int32_t GetGameSpeedIndex() const { return setup_.gameSpeedIndex; }
  int32_t GetRounds() const { return setup_.rounds; }
  int32_t GetPlayerCount() const { return setup_.playerCount; }
  int32_t GetStage() const { return setup_.stageId; }
  int32_t GetMusicId() const { return setup_.musicId; }
  int32_t GetBattleNumber() const { return setup_.battleNumber; }
  int32_t GetFlagWord() const { return setup_.flagWord; }
  int32_t GetPostEffectQuality() const { return setup_.postEffectQuality; }
  int32_t GetLanFlag() const { return setup_.lanFlag; }
  int32_t GetReplayMode() const { return setup_.replayMode; }
  int32_t GetContinueOffer() const { return setup_.continueOffer; }
  int32_t GetWinLimit() const { return setup_.winLimit; }
  int32_t GetRandomSeed() const { return setup_.randomSeed; }
  void GetMode2Time(Fixed* out) const { *out = setup_.mode2Time; }
  void GetMode2Extra(Fixed* out) const { *out = setup_.mode2Extra; }

  void SetDifficulty(int32_t value);
  void SetRoundTime(Fixed value);
  void SetTimerSpeedIndex(int32_t value);
  void SetCommonWord(int32_t value);
  void SetBattleMode(int32_t value);
  void SetGameSpeedIndex(int32_t value);
  void SetRounds(int32_t value);
  void SetPlayerCount(int32_t value);
  void SetPostEffectQuality(int32_t value);
  void SetLanFlag(int32_t value);
  void SetReplayMode(int32_t value);
  void SetContinueOffer(int32_t value);
  void SetWinLimit(int32_t value);
  void SetStage(int32_t value);
  void SetMusicId(int32_t value);
  void SetBattleNumber(int32_t value);
  void SetFlagWord(int32_t value);
  void SetRandomSeed(int32_t value);
  void SetMode2Time(Fixed value);
  void SetMode2Extra(Fixed value);

  // Player words; a player index outside 0..1 reads -1 (null for blocks) and writes nothing.
  const BattlePlayerSetup* GetPlayer(int player) const;
  int32_t GetCharacterId(int player) const;
  int32_t GetCostume(int player) const;
  int32_t GetColour(int player) const;
  int32_t GetPlayerKind(int player) const;
  int32_t GetPadIndex(int player) const;
  // The gauge words, current and maximum of gauges 1..5, at index 0..9 (0 for a bad index).
  void GetGaugeWord(int player, int index, Fixed* out) const;
  int32_t GetCarriedScore(int player) const;
  int32_t GetContinues(int player) const;
  int32_t GetWinStreak(int player) const;
  int32_t GetComputerStrength(int player) const;
  int32_t GetEntranceKind(int player) const;
  int32_t GetCardFlag(int player) const;
  const char16_t* GetName(int player) const;  // null when empty
  int32_t GetBattlePoints(int player) const;
  int32_t GetWord112(int player) const;
  int32_t GetPlayerClass(int player) const;
  int32_t GetWord120(int player) const;
  int32_t GetCommentWord(int player) const;
  const int32_t* GetOptions(int player) const;             // the 43 option words
  const int32_t* GetStatistics(int player) const;          // the 56 statistic words
  const int32_t* GetStatisticCondition(int player) const;  // the five condition words
  int32_t GetOption(int player, int option) const;        // -1 outside 0..42
  int32_t GetStatistic(int player, int statistic) const;  // 0 outside 0..55

  void SetCharacterId(int player, int32_t value);
  void SetCostume(int player, int32_t value);
  void SetColour(int player, int32_t value);
  void SetPlayerKind(int player, int32_t value);
  void SetPadIndex(int player, int32_t value);
  // The gauge words, current and maximum of gauges 1..5, at index 0..9.
  void SetGaugeWord(int player, int index, Fixed value);
  void SetCarriedScore(int player, int32_t value);
  void SetContinues(int player, int32_t value);
  void SetWinStreak(int player, int32_t value);
  void SetComputerStrength(int player, int32_t value);
  void SetEntranceKind(int player, int32_t value);
  void SetCardFlag(int player, int32_t value);
  void SetName(int player, const char16_t* name);
  void SetBattlePoints(int player, int32_t value);
  void SetWord112(int player, int32_t value);
  void SetPlayerClass(int player, int32_t value);
  void SetWord120(int player, int32_t value);
  void SetCommentWord(int player, int32_t value);
  void SetOptions(int player, const int32_t* options);        // null: the defaults
  void SetOption(int player, int option, int32_t value);
  void SetStatistics(int player, const int32_t* statistics);  // null: zeros
  void SetStatistic(int player, int statistic, int32_t value);
  void SetStatisticCondition(int player, int32_t statistic, int32_t threshold, int32_t mode);
  void SetStatisticConditionBlock(int player, const int32_t* condition);  // null: reset value

  // Requests: 1 when the request is (or already was) held, 0 when a word it needs is unset.
  int32_t RequestCommon();
  int32_t RequestCharacter(int player);
  int32_t RequestCharacters();
  int32_t RequestStage();
  int32_t RequestAll();
  void ReleaseCommon();
  void ReleaseCharacter(int player);
  void ReleaseCharacters();
  void ReleaseStage();
  void ReleaseAll();
  int32_t IsCommonRequested() const { return (requests_ & kCommonBit) != 0; }
  int32_t IsCharacterRequested(int player) const;
  int32_t AreCharactersRequested() const;
  int32_t IsStageRequested() const { return (requests_ & kStageBit) != 0; }
  int32_t IsEverythingRequested() const { return (requests_ & kWholeBit) != 0; }

 private:
  static constexpr uint32_t kWholeBit = 1;
  static constexpr uint32_t kCommonBit = 2;
  static constexpr uint32_t kStageBit = 4;
  static uint32_t CharacterBit(int player) { return 0x10u << player; }
  static bool ValidPlayer(int player) { return player >= 0 && player < kBattleMaxPlayers; }

  ResourceRequest CommonRequest() const;
  ResourceRequest CharacterRequest(int player) const;
  ResourceRequest StageRequest() const;
  ResourceRequest WholeRequest() const;
  void ReleaseWhole();
  // A player word by its byte offset; -1 for a bad player.
  int32_t PlayerWord(int player, size_t offset) const;
  // Starts a write to a player word: false for a bad index; releases the whole-setup request.
  BattlePlayerSetup* BeginPlayerWrite(int player);

  BattleSetup setup_;
  uint32_t requests_ = 0;
};

#pragma once
// Downloads the ranking lists one after another after every established session (4, 5, 0, 1,
// 8, 9, 16, 14, 20), so all are present before a ranking scene needs them. List 20 carries the
// rating thresholds, which replace the three rows of the game's threshold table.
#include <cstdint>

#include "net/nesys/NesysEventListener.h"

class NesysAdapter;

class NesysRankingChain final : public NesysEventListener {
 public:
  // thresholdRows: three rows of five ascending scores, replaced when list 20 arrives.
  NesysRankingChain(NesysAdapter& adapter, int32_t (*thresholdRows)[5]);

  void OnSession(const NesysSessionRecord& record) override;
  void OnRankingList(const NesysRankingState& state) override;
  int32_t LastRequested() const { return lastRequested_; }

 private:
  void Request(int32_t listId);

  NesysAdapter& adapter_;
  int32_t (*thresholdRows_)[5];
  int32_t lastRequested_ = -1;
};

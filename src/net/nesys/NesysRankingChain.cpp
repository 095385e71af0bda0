/*
 * Chains the ranking downloads. A session of kind 0 or 1 resets the ranking service and asks for
 * list 4. Each ranking-list reply then asks for the next list given by NesysRankingChainNext.
 * lastRequested_ marks the chain's position, and list 20's reply is copied into the threshold
 * rows.
 */
#include "net/nesys/NesysRankingChain.h"

#include "net/nesys/NesysAdapter.h"

NesysRankingChain::NesysRankingChain(NesysAdapter& adapter, int32_t (*thresholdRows)[5])
    : adapter_(adapter), thresholdRows_(thresholdRows) {}

void NesysRankingChain::Request(int32_t listId) {
  // The second, third and fourth fields are zero, and the location comes from the adapter.
  NesysRankingRequest request = {listId, 0, 0, 0, adapter_.GetLocationId()};
  adapter_.GetRankingService().RequestList(request);
}

void NesysRankingChain::OnSession(const NesysSessionRecord& record) {
  // Error kinds (2 and above) start no downloads.
  if (record.kind != 0 && record.kind != 1) return;
  adapter_.GetRankingService().Reset();
  lastRequested_ = 4;
  Request(4);
}

// A failed reply still moves the chain on, by the list last requested.
void NesysRankingChain::OnRankingList(const NesysRankingState& state) {
  const int32_t next = NesysRankingChainNext(lastRequested_);
  if (next < 0) return;
  // After list 20 the next value is 21, which sends nothing. lastRequested_ then becomes 21, and
  // since 21 has no successor, later replies are ignored.
  if (next < 21) Request(next);
  // The flag test keeps the table unchanged when list 20 was never parsed.
  if (lastRequested_ == 20 && (state.Flags() & NesysRankingState::kFlagList20) != 0 &&
      thresholdRows_ != nullptr) {
    const NesysRankingBlock20& block = state.Block20();
    for (int32_t row = 0; row < 3; ++row) {
      thresholdRows_[row][0] = 0;
      // Column 0 is zeroed and each group of four numbers is reversed, so row 1 becomes 0, n7, n6,
      // n5, n4.
      for (int32_t i = 0; i < 4; ++i) thresholdRows_[row][1 + i] = block.numbers[row * 4 + 3 - i];
    }
  }
  lastRequested_ = next;
}

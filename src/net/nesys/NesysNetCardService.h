#pragma once
// The card side of the network service as the battle's card update after a networked match
// uses it: play results and value updates queued through the adapter's card service.
#include "battle/modules/NetCardUpdate.h"
#include "net/nesys/NesysCardRequest.h"

// The 18 fields of a play result as the card update fills them: field 1 the result kind,
// 3 the result flag, 5 won, 6 the battle points, 7 the opponent's character, 9 the packed
// finish kinds, 10 the battle time x 100, 11 the opponent's class, 16 the player's class; the
// service counts results by field 3 and takes fields 6 and 16 into the profile.
NesysPlayResult MakeNesysPlayResult(const NetPlayResult& result);

class NesysNetCardService final : public NetCardService {
 public:
  int32_t IsOnline() override;
  int32_t QueuePlayResult(const CardId& card, const NetPlayResult& result) override;
  int32_t QueueValueUpdate(const CardId& card, int32_t value) override;
  int32_t GetStatus(const CardId& card, int32_t* error) override;
  void Release(const CardId& card) override;
  // The overlay's card-reader display belongs to the arcade overlay, which keeps none yet.
  void ClearReaderDisplay(int32_t side) override;
  // The arcade system's closing state of the network cards (0 none, 1 closing soon, 2 closed).
  int32_t GetArcadeStateWord() override;
};

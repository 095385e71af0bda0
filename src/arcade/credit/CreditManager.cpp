/*
 * Keeps one credit block per player and moves coins into it once a frame. Update steps each priced
 * player that has a coin slot: it asks the board to take off the coins it shows, credits them once
 * the board has, and turns them into credits under the settings. ApplySettings must come first,
 * because it normalises the prices and leaves both blocks unpriced. After that, nothing is counted
 * for a player until SetPriceState gives it a price. HasCredit and SpendCredit pick their block
 * through SelectPlayerBlock, and events go to the listener when one is set.
 */
#include "arcade/credit/CreditManager.h"

#include "arcade/credit/CoinSlot.h"
#include "arcade/input/CabinetInput.h"

namespace {

// Clamps only from above: 300 gives 255, while values at or below the limit pass through
// unchanged.
int16_t Capped(int32_t value) {
  return static_cast<int16_t>(value > CreditManager::kCounterLimit ? CreditManager::kCounterLimit
                                                                   : value);
}

}  // namespace

CreditManager& CreditManager::Instance() {
  static CreditManager manager;
  return manager;
}

void CreditManager::SetCoinSlots(CoinSlotSource* source) { slots_ = source; }

CoinSlotSource& CreditManager::Slots() const {
  // A null source falls back to the JVS boards on every call, so SetCoinSlots(nullptr) restores
  // them.
  return slots_ != nullptr ? *slots_ : JvsCoinSlots();
}

// Prices below one coin would divide by zero or make every continue free; they count as one.
void CreditManager::ApplySettings(const CoinSettings& settings, CoinEventListener* listener) {
  settings_ = settings;
  listener_ = listener;
  if (settings_.coinsPerCredit < 1) settings_.coinsPerCredit = 1;
  if (settings_.continuePrice < 1) settings_.continuePrice = 1;
  const int16_t configured = settings_.continuePrice;
  // With one coin per credit, a continue also costs one coin.
  if (settings_.coinsPerCredit == 1 && settings_.continuePrice != 1) settings_.continuePrice = 1;
  // When coins are priced on spend, a continue costs no more than a start: coinsPerCredit 2 and a
  // configured continue price of 3 give a continue price of 2.
  if (settings_.creditsPerCoinUnit == 1 && settings_.coinsPerCredit < configured) {
    settings_.continuePrice = settings_.coinsPerCredit;
  }
  // With n > 1 credits per group, credits come from whole start-priced groups, so the continue
  // price is made equal to the start price.
  if (settings_.creditsPerCoinUnit != 0 && settings_.creditsPerCoinUnit != 1 &&
      settings_.coinsPerCredit != settings_.continuePrice) {
    settings_.continuePrice = settings_.coinsPerCredit;
  }
  // Both blocks end up unpriced, so each player needs SetPriceState again before Update counts its
  // coins.
  Reset();
}

void CreditManager::Reset() {
  for (int32_t player = 0; player < 2; ++player) {
    ResetPlayer(player);
    blocks_[player].priceState = kPriceNone;
  }
}

int32_t CreditManager::ResetPlayer(int32_t player) {
  if (player < 0 || player > 1) return 0;
  CreditBlock& block = blocks_[player];
  block.coins = 0;
  block.serviceCredits = 0;
  block.credits = 0;
  block.carriedCoins = 0;
  CoinSlot* slot = Slots().GetSlot(player);
  // Without a board the counters are still cleared and the reset counts as done.
  if (slot == nullptr) return 1;
  const uint16_t word = slot->GetCoinWord();
  // A board reporting a condition returns 0 after the counters were cleared, leaving any decrement
  // in flight as it was.
  if ((word & CoinSlot::kConditionMask) != 0) return 0;
  block.pendingCoins = 0;
  block.pending = 0;
  // Coins shown while resetting are consumed without credit.
  const int16_t shown = static_cast<int16_t>(word & CoinSlot::kCountMask);
  if (shown != 0) slot->RequestCoinDecrement(shown);
  return 1;
}

void CreditManager::SetPriceState(int32_t player, int32_t state) {
  if (player == 0 || player == 1) blocks_[player].priceState = state;
}

CreditCount CreditManager::CoinsToCredits(int32_t coins, int32_t priceState) const {
  const int32_t perCredit = settings_.coinsPerCredit;
  const int32_t price = settings_.continuePrice;
  // Start pricing: 7 coins at 3 per credit give 2 credits with 1 coin left over.
  if (priceState == kPriceStart) return CreditCount{coins / perCredit, coins % perCredit};
  if (priceState == kPriceContinue) {
    // Below the continue price no credit is earned, and the remainder holds the price itself: 1
    // coin against a price of 2 gives {0, 2}.
    if (coins < price) return CreditCount{0, price};
    // The first credit costs the continue price and each further one a full start: price 2, 3 per
    // credit and 9 coins give (9-2)/3+1 = 3 credits, remainder 1.
    return CreditCount{(coins - price) / perCredit + 1, (coins - price) % perCredit};
  }
  return CreditCount{0, 0};
}

// Asks the board to take off the coins it shows, and once it has, adds them to the block.
void CreditManager::TakeCoins(CreditBlock& block, int32_t player, StepEvents* events) {
  CoinSlot* slot = Slots().GetSlot(player);
  // Update only steps players whose slot is non-null, so the slot is not checked here.
  const uint16_t word = slot->GetCoinWord();
  if (block.pending == 0) {
    const int16_t shown = static_cast<int16_t>(word & CoinSlot::kCountMask);
    // A new decrement is asked for only while none is in flight and the board reports no
    // condition. If the board refuses by returning 0, the same coins are tried again next frame.
    if (shown != 0 && slot->GetCoinDecrementRequest() == 0 &&
        (word & CoinSlot::kConditionMask) == 0 && slot->RequestCoinDecrement(shown) != 0) {
      block.pendingCoins = shown;
      block.pending = 1;
    }
  } else if (slot->GetCoinDecrementRequest() == 0) {
    events->coinsTaken = block.pendingCoins;
    block.carriedCoins += block.pendingCoins;
    block.pendingCoins = 0;
    block.pending = 0;
  }
  // Carried coins move in as far as the block has room.
  const int32_t room = kCounterLimit - block.coins;
  // With 250 coins and 8 carried, 5 move in and 3 stay carried.
  const int32_t moved = block.carriedCoins < room ? block.carriedCoins : room;
  if (moved > 0) {
    block.coins = static_cast<int16_t>(block.coins + moved);
    block.carriedCoins -= moved;
  }
}

void CreditManager::MakeCredits(CreditBlock& block) {
  const int32_t perUnit = settings_.creditsPerCoinUnit;
  if (perUnit > 1) {
    // Whole groups of coins become perUnit credits each, limited to what fits under 255: with 250
    // credits and perUnit 2, at most 2 groups convert, whatever the coins.
    int32_t groups = block.coins / settings_.coinsPerCredit;
    const int32_t fit = (kCounterLimit - block.credits) / perUnit;
    if (groups > fit) groups = fit;
    if (groups > 0) {
      block.coins = static_cast<int16_t>(block.coins - groups * settings_.coinsPerCredit);
      block.credits = Capped(block.credits + groups * perUnit);
    }
  } else if (perUnit == 1) {
    // When coins are priced on spend, credits are recomputed from the coins each frame under the
    // player's price state, not accumulated. No coins are removed here.
    block.credits = Capped(CoinsToCredits(block.coins, block.priceState).credits);
  }
}

CreditManager::StepEvents CreditManager::StepCoins(int32_t player) {
  StepEvents events;
  CreditBlock& block = blocks_[player];
  // This uses the rising edges from the last ReadInputs, so one press counts again on every Update
  // until the inputs are read anew.
  if ((CabinetInput::Instance().Rising(player) & kCabinetService) != 0 &&
      block.serviceCredits < kCounterLimit) {
    ++block.serviceCredits;
    events.service = 1;
  }
  TakeCoins(block, player, &events);
  MakeCredits(block);
  return events;
}

int32_t CreditManager::Update() {
  // Under free play no coins are taken, so they stay on the boards.
  if (settings_.freePlay != 0) return 0;
  int32_t level = 0;
  CoinSlotSource& slots = Slots();
  for (int32_t player = 0; player < 2; ++player) {
    if (blocks_[player].priceState == kPriceNone || slots.GetSlot(player) == nullptr) continue;
    // The block is copied first so the credits added by this step can be measured.
    const CreditBlock before = blocks_[player];
    const StepEvents events = StepCoins(player);
    const int32_t added = blocks_[player].credits > before.credits
                              ? blocks_[player].credits - before.credits
                              : 0;
    if (events.coinsTaken > 0 && listener_ != nullptr) {
      listener_->OnCoinEvent(player, events.coinsTaken, added, events.service);
    } else if (events.service != 0 && listener_ != nullptr) {
      listener_->OnCoinEvent(player, 0, 0, 1);
    }
    int32_t playerLevel = 0;
    // Level 2 is for coins that made credits or for a SERVICE press, and level 1 is for coins that
    // made none. The higher level of the two players is played once.
    if ((events.coinsTaken > 0 && added > 0) || events.service != 0) {
      playerLevel = 2;
    } else if (events.coinsTaken > 0) {
      playerLevel = 1;
    }
    if (playerLevel > level) level = playerLevel;
  }
  if (level > 0 && listener_ != nullptr) listener_->PlayCoinSound(level);
  // 1 when either player took coins or pressed SERVICE this frame, whether or not a listener is
  // set.
  return level > 0 ? 1 : 0;
}

int32_t CreditManager::SelectPlayerBlock(int32_t player) const {
  if (settings_.chuteMode == 1) return player;
  if (settings_.chuteMode != 0) return 0;
  // In the shared pool, the first block holding anything serves both players, so coins put in at
  // 2P can start 1P.
  for (int32_t i = 0; i < 2; ++i) {
    const CreditBlock& block = blocks_[i];
    if (block.coins != 0 || block.serviceCredits != 0 || block.credits != 0) return i;
  }
  return 0;
}

void CreditManager::GetCreditStatus(int32_t player, CreditStatus* status) {
  const int32_t state = player == 0 || player == 1 ? blocks_[player].priceState : kPriceNone;
  // The price state is the asking player's own, while the counters come from the selected block.
  const CreditBlock& block = blocks_[SelectPlayerBlock(player == 1 ? 1 : 0)];
  if (state == kPriceNone) {
    *status = CreditStatus{0, 0, 1};
    return;
  }
  const int32_t credits = settings_.creditsPerCoinUnit == 1
                              ? CoinsToCredits(block.coins, state).credits
                              : block.credits;
  status->credits = Capped(credits + block.serviceCredits);
  status->coins = block.coins;
  status->coinsNeeded = settings_.coinsPerCredit;
  // For a continue, coins shows what lies beyond the continue price, or coinsNeeded becomes that
  // price when short: with a price of 2 and 1 coin, the result is coins 1 and coinsNeeded 2.
  if (state == kPriceContinue && settings_.creditsPerCoinUnit == 1) {
    if (block.coins >= settings_.continuePrice) {
      status->coins = static_cast<int16_t>(block.coins - settings_.continuePrice);
    } else {
      status->coinsNeeded = settings_.continuePrice;
    }
  }
}

int32_t CreditManager::HasCredit(int32_t player) {
  if (player < 0 || player > 1) return 0;
  if (settings_.freePlay != 0) return 1;
  CreditStatus status;
  GetCreditStatus(player, &status);
  return status.credits >= 1 ? 1 : 0;
}

int32_t CreditManager::SpendCredit(int32_t player) {
  if (player < 0 || player > 1 || HasCredit(player) == 0) return 0;
  if (settings_.freePlay != 0) return 1;
  const int32_t index = SelectPlayerBlock(player);
  CoinSlot* slot = Slots().GetSlot(index);
  // A board reporting a condition stops the spend even when credits are shown.
  if (slot == nullptr || (slot->GetCoinWord() & CoinSlot::kConditionMask) != 0) return 0;
  if (listener_ != nullptr) listener_->OnCreditSpent(player);
  CreditBlock& block = blocks_[index];
  // Service credits are used before any coin credits.
  if (block.serviceCredits > 0) {
    --block.serviceCredits;
    return 1;
  }
  if (settings_.creditsPerCoinUnit == 1) {
    // The price follows the spending player's state while the coins come from the selected block,
    // so in the shared pool 2P's continue is paid from block 0.
    const int32_t state = blocks_[player].priceState;
    const int32_t price = state == kPriceStart      ? settings_.coinsPerCredit
                          : state == kPriceContinue ? settings_.continuePrice
                                                    : 0;
    block.coins = static_cast<int16_t>(block.coins - price);
  }
  // With priced-on-spend, the next Update recomputes credits from the coins; the decrement keeps
  // the count right until then.
  if (block.credits > 0) --block.credits;
  return 1;
}

int32_t PlayerHasCredit(int32_t player) { return CreditManager::Instance().HasCredit(player); }

int32_t SpendPlayerCredit(int32_t player) { return CreditManager::Instance().SpendCredit(player); }

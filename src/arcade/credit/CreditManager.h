#pragma once
// Coins from the JVS coin boards become credits for the two players under the operator's coin
// settings (coins per credit, credits per coin unit, continue price, free play, chute mode);
// SERVICE presses give service credits; the game flow asks whether a player may start or
// continue and spends the price. Coin, credit and spend events go to a listener.
//
// Counters stop at 255. Coins beyond that are not lost: they wait in the block's carry and move
// into its coins as room is made, and groups of coins turn into credits only while the credits
// fit.
#include <cstdint>

class CoinSlotSource;

struct CoinSettings {
  int16_t chuteMode = 0;           // 0 shared pool, 1 one block per player, other: block 0
  int16_t coinsPerCredit = 1;      // coins of one start
  int16_t creditsPerCoinUnit = 1;  // 1 coins priced when spent; n > 1 n credits per group; 0 none
  int16_t continuePrice = 1;       // coins of one continue
  int32_t freePlay = 0;
};

enum PriceState : int32_t {
  kPriceNone = 0,
  kPriceStart = 1,
  kPriceContinue = 2,
};

struct CreditBlock {
  int16_t coins = 0;
  int16_t serviceCredits = 0;
  int16_t credits = 0;
  int16_t pendingCoins = 0;
  int32_t pending = 0;  // 1 while a coin decrement is on its way
  int32_t priceState = kPriceNone;
  int32_t carriedCoins = 0;  // coins taken beyond the 255 the block can hold
};

struct CreditStatus {
  int16_t credits;
  int16_t coins;
  int16_t coinsNeeded;
};

struct CreditCount {
  int32_t credits;
  int32_t remainder;
};

class CoinEventListener {
 public:
  virtual ~CoinEventListener() = default;
  virtual void OnCreditSpent(int32_t player) = 0;
  virtual void OnCoinEvent(int32_t player, int32_t coins, int32_t credits, int32_t service) = 0;
  // 1 coin, 2 credit.
  virtual void PlayCoinSound(int32_t level) = 0;
};

class CreditManager {
 public:
  static constexpr int32_t kCounterLimit = 255;

  static CreditManager& Instance();

  void ApplySettings(const CoinSettings& settings, CoinEventListener* listener);
  void Reset();
  int32_t ResetPlayer(int32_t player);
  void SetPriceState(int32_t player, int32_t state);
  int32_t Update();
  int32_t HasCredit(int32_t player);
  int32_t SpendCredit(int32_t player);
  void GetCreditStatus(int32_t player, CreditStatus* status);
  int32_t SelectPlayerBlock(int32_t player) const;
  CreditCount CoinsToCredits(int32_t coins, int32_t priceState) const;

  const CoinSettings& GetSettings() const { return settings_; }
  const CreditBlock& GetBlock(int32_t index) const { return blocks_[index]; }
  // The coin boards; null restores those of the JVS bus.
  void SetCoinSlots(CoinSlotSource* source);

 private:
  // What one player's step of Update did.
  struct StepEvents {
    int32_t coinsTaken = 0;
    int32_t service = 0;
  };

  CoinSlotSource& Slots() const;
  StepEvents StepCoins(int32_t player);
  void TakeCoins(CreditBlock& block, int32_t player, StepEvents* events);
  void MakeCredits(CreditBlock& block);

  CoinSettings settings_;
  CreditBlock blocks_[2];
  CoinEventListener* listener_ = nullptr;
  CoinSlotSource* slots_ = nullptr;
};

// For the game flow: the instance's HasCredit and SpendCredit.
int32_t PlayerHasCredit(int32_t player);
int32_t SpendPlayerCredit(int32_t player);

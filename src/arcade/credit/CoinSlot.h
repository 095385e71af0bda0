#pragma once
// What the credit manager needs of a player's coin board: the coin word (count of coin slot 1 in
// bits 0-13, the condition in bits 14-15) and the coin decrement request (0 idle, positive when
// asked, negative on its way, 0 again once the board has taken the coins off its count). The
// JVS switch-and-coin devices provide it; tests install slots of their own.
#include <cstdint>

class CoinSlot {
 public:
  static constexpr uint16_t kCountMask = 0x3FFF;
  static constexpr uint16_t kConditionMask = 0xC000;

  virtual ~CoinSlot() = default;
  virtual uint16_t GetCoinWord() = 0;
  virtual int16_t GetCoinDecrementRequest() = 0;
  virtual int32_t RequestCoinDecrement(int16_t count) = 0;
};

class CoinSlotSource {
 public:
  virtual ~CoinSlotSource() = default;
  // The coin board of a player (0 or 1), or null when there is none.
  virtual CoinSlot* GetSlot(int32_t player) = 0;
};

// The coin boards of the JVS bus: player i uses the i-th switch-and-coin device.
CoinSlotSource& JvsCoinSlots();

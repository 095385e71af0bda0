/*
 * Adapts the JVS switch-and-coin devices to the CoinSlot interface. Each player's slot finds its
 * device by index on every call, and the shared source hands out a slot only while that device is
 * present.
 */
#include "arcade/credit/CoinSlot.h"

#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsSwitchCoinDevice.h"

namespace {

class JvsCoinSlot : public CoinSlot {
 public:
  explicit JvsCoinSlot(int32_t index) : index_(index) {}
  // The device is looked up on each call, so the slot follows the bus. The methods below do not
  // check for null, so callers must go through GetSlot, which does.
  JvsSwitchCoinDevice* Device() const { return JvsManager::GetSwitchCoinDevice(index_); }
  uint16_t GetCoinWord() override { return Device()->GetCoinWord(); }
  int16_t GetCoinDecrementRequest() override { return Device()->GetCoinDecrementRequest(); }
  int32_t RequestCoinDecrement(int16_t count) override {
    return Device()->RequestCoinDecrement(count);
  }

 private:
  int32_t index_;
};

class JvsCoinSlotSource : public CoinSlotSource {
 public:
  CoinSlot* GetSlot(int32_t player) override {
    if (player < 0 || player > 1 || slots_[player].Device() == nullptr) return nullptr;
    return &slots_[player];
  }

 private:
  JvsCoinSlot slots_[2] = {JvsCoinSlot(0), JvsCoinSlot(1)};
};

}  // namespace

CoinSlotSource& JvsCoinSlots() {
  static JvsCoinSlotSource source;
  return source;
}

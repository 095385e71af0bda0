#pragma once
// A board with switch and coin inputs: the players' switches, the TEST switch in the system byte,
// the coin count of slot 1 with its condition, and the coin counter commands.
#include "arcade/jvs/JvsDevice.h"

class JvsSwitchCoinDevice final : public JvsDevice {
 public:
  static constexpr int kSwitchBytes = 16;
  static constexpr uint8_t kTestSwitch = 0x80;     // in the system byte
  static constexpr uint16_t kCoinCountMask = 0x3FFF;

  void QueueCommands() override;
  int OnReply(int node, const uint8_t* command, const uint8_t* reply, int remaining) override;

  // 1 when the count is taken; 0 while an earlier request is pending or the coin slot is not well.
  int RequestCoinDecrement(int16_t count);
  int RequestCoinIncrement(int16_t count);

  // As of the last poll: byte 0 the system byte, then the players' bytes.
  const uint8_t* GetSwitchBytes() const { return switches_; }
  // Switch bytes of one player in GetSwitchBytes.
  int GetBytesPerPlayer() const { return BytesPerPlayer(); }
  // Bits 14-15 the condition (0 normal, 1 jam, 2 counter disconnected, 3 busy), bits 0-13 count.
  uint16_t GetCoinWord() const { return coinWord_; }
  int16_t GetCoinDecrementRequest() const { return decrementRequest_; }
  int16_t GetCoinIncrementRequest() const { return incrementRequest_; }

 private:
  int Players() const;
  int BytesPerPlayer() const;
  void UpdateCoinStatus();
  static void Advance(int16_t& request, int16_t& inFlight);
  int TakeSwitches(const uint8_t* command, const uint8_t* data, int remaining);

  uint8_t switches_[kSwitchBytes] = {};
  uint16_t coinWord_ = 0;
  int16_t decrementRequest_ = 0;
  int16_t incrementRequest_ = 0;
  uint8_t receivedSwitches_[kSwitchBytes] = {};
  uint16_t receivedCoinWord_ = 0;
  int16_t decrementInFlight_ = 0;
  int16_t incrementInFlight_ = 0;
};

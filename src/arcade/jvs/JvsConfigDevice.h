#pragma once
// The I/O configuration of the cabinet at node index 0: one byte whose bit 0 selects the wide
// (16:9) display.
#include "arcade/jvs/JvsDevice.h"

class JvsConfigDevice final : public JvsDevice {
 public:
  static constexpr uint8_t kWideDisplay = 0x01;

  void QueueCommands() override;
  int OnReply(int node, const uint8_t* command, const uint8_t* reply, int remaining) override;

  uint8_t GetConfigurationByte() const { return configuration_; }

 private:
  uint8_t configuration_ = 0;  // as of the last completed poll
  uint8_t received_ = 0;       // written by the reply
};

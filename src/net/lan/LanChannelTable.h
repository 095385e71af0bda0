#pragma once
// The four LAN channels and which of them are open. A packet for a closed channel is dropped on
// arrival, so a cabinet only collects the traffic of the phase it is in.
#include <cstdint>

#include "net/lan/LanChannel.h"

class LanChannelTable {
 public:
  static LanChannelTable& Instance();

  LanChannelTable() = default;
  virtual ~LanChannelTable() { Destroy(); }
  LanChannelTable(const LanChannelTable&) = delete;
  LanChannelTable& operator=(const LanChannelTable&) = delete;

  // Makes channel 0..3 reachable; other numbers are ignored.
  virtual void OpenChannel(int32_t number);
  // Empties an open channel and makes it unreachable.
  virtual void CloseChannel(int32_t number);
  // The open channel, or null when it is closed, missing or above 3.
  virtual LanChannel* GetChannel(int32_t number) const;
  // The four channel objects, all closed, then channel 0 opened.
  virtual void Create();
  virtual void Destroy();

 private:
  LanChannel* open_[kLanChannelCount] = {};
  LanChannel* channels_[kLanChannelCount] = {};
};

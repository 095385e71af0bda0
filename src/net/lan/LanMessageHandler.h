#pragma once
// The handler of one group of session messages: the message id picks an entry of the group's
// table; ids above 6 are ignored.
#include <cstdint>

#include "net/lan/LanChannel.h"

class LanMessageHandler {
 public:
  virtual ~LanMessageHandler() = default;
  virtual void Dispatch(int16_t id, const LanChannelMessage& message) = 0;
};

// Feeds arbitrary line bytes to the JVS frame receiver, as the host and as a board hear them.
#include <cstddef>
#include <cstdint>

#include "arcade/jvs/JvsFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JvsFrameReceiver host(kJvsHostNode);
  JvsFrameReceiver board;
  for (size_t i = 0; i < size; ++i) {
    if (host.Feed(data[i]) == JvsFrameReceiver::Event::kFrame && host.GetDataLength() > 0) {
      volatile uint8_t status = host.GetData()[0];
      (void)status;
    }
    if (board.Feed(data[i]) == JvsFrameReceiver::Event::kFrame) {
      uint8_t encoded[kJvsMaxEncodedFrame];
      EncodeJvsFrame(board.GetNode(), board.GetData(), board.GetDataLength(), encoded);
    }
  }
  return 0;
}

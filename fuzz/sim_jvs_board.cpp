// Sends the simulated I/O board arbitrary bytes and arbitrary well-formed frames.
#include <cstddef>
#include <cstdint>

#include "arcade/jvs/JvsFrame.h"
#include "tools/sim/SimJvsBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SimJvsBoard board;
  board.AddNode(SimJvsNode::SwitchCoinBoard());
  board.AddNode(SimJvsNode::CardReader());
  // Give both nodes an address so that addressed frames reach them.
  const uint8_t assign1[] = {0xE0, 0xFF, 0x03, 0xF1, 0x01, 0xF4};
  const uint8_t assign2[] = {0xE0, 0xFF, 0x03, 0xF1, 0x02, 0xF5};
  board.Receive(assign1, sizeof assign1);
  board.Receive(assign2, sizeof assign2);
  board.Receive(data, static_cast<int>(size));
  // Then the same input cut into frames: node, length, data.
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t node = data[at] % 4 == 3 ? 0xFF : data[at] % 4;
    size_t length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    uint8_t frame[kJvsMaxEncodedFrame];
    const int frameLength = EncodeJvsFrame(node, data + at, static_cast<int>(length > 254 ? 254 : length), frame);
    board.Receive(frame, frameLength);
    at += length;
  }
  board.TakeHostFrames();
  return 0;
}

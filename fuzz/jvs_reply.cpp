// Offers arbitrary replies to the JVS devices: the configuration device, a switch-and-coin board
// and a card reader whose request machine runs between the replies.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arcade/jvs/JvsCardReaderDevice.h"
#include "arcade/jvs/JvsConfigDevice.h"
#include "arcade/jvs/JvsLink.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsSwitchCoinDevice.h"

namespace {

// Commands the devices queue, the reply of each taken from the input.
const uint8_t kCommands[][4] = {
    {0x01, 0x01}, {0x20, 0x02, 0x02}, {0x20, 0x0F, 0x0F}, {0x21, 0x01}, {0x21, 0x7F}, {0x30, 0x01, 0, 3},
    {0x35, 0x01, 0, 1}, {0x26, 0x01}, {0x32, 0x01, 0x40}, {0x6D}, {0x77}, {0x70}, {0x72}, {0x75},
    {0x6B}, {0x6E}, {0x99},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // data[0], data[1] and data[2] feed the node records and the card request, so shorter inputs are
  // skipped.
  if (size < 3) return 0;
  JvsNodeInfo record{};
  // Each feature sits in the slot of its own code; the second fields come from data[0] % 8 (0 to
  // 7) and data[2] % 4 (0 to 3).
  record.features[1] = {1, static_cast<uint8_t>(data[0] % 8), static_cast<uint8_t>(data[1]), 0};
  record.features[2] = {2, static_cast<uint8_t>(data[2] % 4), 0, 0};
  JvsNodeInfo reader{};
  reader.features[7] = {7, 8, 0, 0};
  reader.features[18] = {18, 8, 0, 0};
  JvsManager::SetNodeRecord(1, &record);
  JvsManager::SetNodeRecord(2, &reader);

  JvsConfigDevice* config = new JvsConfigDevice();
  JvsSwitchCoinDevice* board = new JvsSwitchCoinDevice();
  JvsCardReaderDevice* card = new JvsCardReaderDevice();
  // Each device's node number equals its index in devices, the number OnReply receives below.
  config->Attach(0);
  board->Attach(1);
  card->Attach(2);
  JvsDevice* devices[3] = {config, board, card};

  // data[0] also set node 1's feature value, so both move together: data[0] = 20 gives kind 2 and
  // value 4.
  card->GameRequest().kind = static_cast<uint8_t>(data[0] % 9);
  card->GameRequest().keyIndex = data[1];
  size_t at = 3;
  while (at + 2 <= size) {
    const int device = data[at] % 3;
    const uint8_t* command = kCommands[data[at + 1] % (sizeof kCommands / sizeof kCommands[0])];
    at += 2;
    const int remaining = static_cast<int>(size - at);
    const int used = devices[device]->OnReply(device, command, data + at, remaining);
    // OnReply is offered every byte left; a negative count or one beyond them stops the loop, so
    // at never passes size.
    if (used < 0 || used > remaining) break;
    at += static_cast<size_t>(used);
    devices[device]->QueueCommands();
    board->RequestCoinDecrement(1);
  }
  JvsManager::Shutdown();
  return 0;
}

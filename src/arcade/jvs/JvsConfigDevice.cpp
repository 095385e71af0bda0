/*
 * Each poll first latches the byte the previous reply stored, then queues a single read command
 * (0x01 0x01); the reply handler stores the next byte only when the report is normal.
 */
#include "arcade/jvs/JvsConfigDevice.h"

#include "arcade/jvs/JvsManager.h"

void JvsConfigDevice::QueueCommands() {
  configuration_ = received_;
  ClearQueue();
  const uint8_t read[2] = {0x01, 0x01};
  Queue(read, 2);
}

int JvsConfigDevice::OnReply(int node, const uint8_t* command, const uint8_t* reply, int remaining) {
  if (node != node_ || command[0] != 0x01 || remaining < 1) return -1;
  // A failed or truncated report uses just its report byte and sets the report error status.
  if (reply[0] != kJvsReportNormal || remaining < 2) {
    JvsManager::SetStatusCode(kJvsErrReport);
    return 1;
  }
  received_ = reply[1];
  return 2;
}

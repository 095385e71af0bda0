/*
 * Base node behaviour: binding to a node index and registering in the manager's table, queuing
 * commands on that node's link queue, and declining every reply by default.
 */
#include "arcade/jvs/JvsDevice.h"

#include "arcade/jvs/JvsLink.h"
#include "arcade/jvs/JvsManager.h"

int JvsDevice::Attach(int node) {
  if (node < 0 || node >= kJvsMaxNodes) return 1;
  node_ = node;
  return JvsManager::RegisterDevice(node, this) ? 0 : 1;
}

int JvsDevice::OnReply(int, const uint8_t*, const uint8_t*, int) { return -1; }

bool JvsDevice::Queue(const uint8_t* bytes, int length) {
  // The link returns nonzero when the command fit in the queue.
  if (JvsLink::QueueCommand(node_, bytes, length) != 0) return true;
  JvsManager::SetStatusCode(kJvsErrQueueFull);
  return false;
}

// A null command makes the link empty the node's queue instead of appending.
void JvsDevice::ClearQueue() { JvsLink::QueueCommand(node_, nullptr, 0); }

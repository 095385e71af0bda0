#pragma once
// One node of the JVS bus as the game sees it. QueueCommands runs on the main thread while the
// link is idle; OnReply runs on the link's exchange thread. A device therefore keeps what the
// replies write (received values) apart from what the game reads (latched values), and latches at
// the start of its next poll.
#include <cstdint>

class alignas(64) JvsDevice {
 public:
  JvsDevice() = default;
  virtual ~JvsDevice() = default;
  JvsDevice(const JvsDevice&) = delete;
  JvsDevice& operator=(const JvsDevice&) = delete;

  virtual int GetNode() const { return node_; }
  // Binds the device to a node index and registers it in the manager's device table: 0, or 1
  // when the index is out of range or the table entry is taken.
  virtual int Attach(int node);
  virtual void QueueCommands() {}
  // The reply bytes the command used, or -1 when it is not this device's command.
  virtual int OnReply(int node, const uint8_t* command, const uint8_t* reply, int remaining);
  // Empties the node's queue, for a poll that a fault ended before this device queued: the
  // exchange must not send last poll's commands again (an answered coin decrement twice).
  void DropQueuedCommands() { ClearQueue(); }

 protected:
  // Queues one command for the device's node; a full queue sets the status 0x80020004.
  bool Queue(const uint8_t* bytes, int length);
  void ClearQueue();

  int32_t node_ = 0;
};

// The report byte that marks a command as done.
constexpr uint8_t kJvsReportNormal = 1;

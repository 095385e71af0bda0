#pragma once
// The cabinet's JVS I/O bus on a serial port. One exchange thread resets the bus, gives every node
// its address, reads each node's identification and features, then, whenever the game requests
// it, sends every node the commands queued for it and hands each reply to the report callback.
// One bus per program: the link is a set of functions over one static state.
//
// Hand-over: the main thread owns the command queues while the status is idle (1); the exchange
// thread owns them from RequestExchange until the status is idle again.
#include <cstdint>

#include "arcade/jvs/JvsCommandQueue.h"
#include "arcade/jvs/JvsNodeInfo.h"

enum JvsLinkStatus : int32_t {
  kJvsLinkTooManyNodes = -2,
  kJvsLinkNotOpen = -1,
  kJvsLinkCommFailure = -3,
  kJvsLinkStarting = 0,
  kJvsLinkIdle = 1,
  kJvsLinkRequested = 2,
  kJvsLinkExchanging = 3,
};

constexpr int kJvsQueueCount = 33;      // node indices 0-31, and 32 for the broadcast address
constexpr int kJvsBroadcastQueue = 32;
constexpr int kJvsMaxNodes = 32;

// Called on the exchange thread for each queued command of a node that answered: the node index,
// the command's bytes, the reply position and the reply bytes left from there. Returns the reply
// bytes the command used, or a negative value to stop walking that node's commands.
using JvsReportCallback = int (*)(int node, const uint8_t* command, const uint8_t* reply, int remaining);

class JvsLink {
 public:
  // 1 when the port opened and the exchange thread runs; 0 when the port is already open or
  // cannot be opened, or the thread cannot start.
  static int Open(const char* portName, JvsReportCallback callback);
  static void Close();
  static int32_t GetStatus();
  // Idle → requested; 1 when it was idle, else 0.
  static int RequestExchange();
  // The number of nodes that took an address at the last bus start-up.
  static int GetNodeCount();
  static JvsNodeInfo* GetNodeInfo(int index);
  // Null bytes empty the queue; else appends one command: 1, or 0 when it does not fit.
  static int QueueCommand(int index, const uint8_t* bytes, int length);
  static const uint8_t* GetCommand(int index, int k);
  // Sends {0x05, value} and then {0x04} to node index 0, pausing after each; 1, or 0 when the
  // link fails.
  static int SendStartupCommands(int value);
  // The JVS sense line: 1 on, 0 off, -1 when the port is not open.
  static int GetSense();
  static void SetRts(bool on);

  // The escaped form of a byte after the sync (one or two bytes); the count written.
  static int EscapeByte(uint8_t value, uint8_t* out);

  // Test hook: the pauses of the bus reset (1000 ms) and of the start-up commands (1000 ms), and
  // how long a reply on a wire may keep the line silent (20 ms).
  static void SetTiming(uint32_t resetWaitMs, uint32_t startupPauseMs, uint32_t replyTimeoutMs = 20);
  // How long a read waits for the first byte of a reply on a wire (a tty to a real board: 20 ms).
  // The simulated board has no wire and no limit: the link waits until it has handled what it
  // was sent (see SerialPort::ReadReply).
  static void SetReplyTimeout(uint32_t replyTimeoutMs);

 private:
  static bool OpenPort(const char* portName);
  static uint32_t ExchangeThread(void* unused);
  // Sends the frame of the queue for node value v; false when the queue holds nothing to send.
  static bool SendFrame(uint8_t node);
  // Reads the reply to the last frame; the data bytes received (status byte included), or -1.
  static int ReadReply();
  // One command to one node whose reply must be status 1 with report 1; the count, or -1.
  static int Ask(uint8_t node, const uint8_t* command, int length);
  static void ResetBus();
  // Gives addresses while nodes keep the sense line low; the status to fail with, or 0.
  static int32_t AssignAddresses();
  static bool QueryNodes();
};

#pragma once
// A simulated JVS I/O bus on the far end of a serial line: the cabinet's configuration node
// (address 0) and any number of nodes that take addresses from the host. It answers the host's
// frames as real boards do (escaping, checksums, reset, the sense line, addressing,
// identification, features, switches, coins, outputs, a card reader, status 3 and re-transmit)
// and misbehaves on request for tests. Thread-safe: a serving thread answers the line while
// other threads set inputs, faults and read what it saw. The serving thread allocates nothing
// (unless the host-frame log is on): the board is hardware to the game and must not live in the
// game's heap, which the game gives back before it closes the bus.
#include <cstdint>
#include <memory>
#include <vector>

#include "arcade/jvs/JvsFrame.h"
#include "platform/system/CriticalSection.h"
#include "platform/system/SerialPort.h"
#include "platform/system/Thread.h"
#include "tools/sim/SimJvsNode.h"

class SimJvsBoard {
 public:
  // A board with no nodes yet: add them before the host resets the bus.
  SimJvsBoard();
  ~SimJvsBoard();
  SimJvsBoard(const SimJvsBoard&) = delete;
  SimJvsBoard& operator=(const SimJvsBoard&) = delete;

  // The usual cabinet: one 1-player switch-and-coin board per player (the game takes each
  // player's switches and coins from that player's board); the configuration node reports the
  // wide display.
  static std::unique_ptr<SimJvsBoard> CreateCabinet();
  // The same with a card reader for each player, first on the bus: the pair of boards and the
  // pair of readers the boot accepts for a cabinet that serves both sides.
  static std::unique_ptr<SimJvsBoard> CreateCabinetWithCardReaders();
  // A LAN cabinet's bus, the one the boot accepts for a master or a slave: a single 2-player
  // switch-and-coin board that both sides share, after a card reader when cardReader is set.
  static std::unique_ptr<SimJvsBoard> CreateLanCabinet(bool cardReader);

  void AddNode(const SimJvsNode& node);
  int GetNodeCount();
  // A copy of the node's state (an empty node for a bad index).
  SimJvsNode GetNode(int index);

  // Serves the board's end of a line on its own thread until Stop (or a new Start).
  bool Start(std::unique_ptr<platform::SerialPort> line);
  void Stop();
  // Makes a connected pair, serves one end and returns the other for the host.
  std::unique_ptr<platform::SerialPort> Connect();
  // Installs this board as the serial port behind every port name when no tty is configured.
  void InstallAsSerialProvider();
  static void RemoveSerialProvider();

  // Feeds bytes from the host as if they came down the line (replies go to the line, if any).
  void Receive(const uint8_t* bytes, int length);

  // Inputs. Node index i is the i-th node added.
  void SetSystemSwitches(int node, uint8_t bits);
  void SetPlayerSwitches(int node, int player, uint32_t bits);
  void InsertCoins(int node, int slot, int count);
  uint16_t GetCoinCount(int node, int slot);
  void SetCoinCondition(int node, int slot, uint8_t condition);
  void SetConfigurationByte(uint8_t value);
  uint8_t GetOutput(int node, int index);
  void SetCard(int node, bool inserted, const std::vector<SimJvsCardBlock>& blocks);
  void SetReaderStatus(int node, uint8_t status);

  // Faults, each for the next `count` replies (-1: until changed).
  void SetSilent(int count);
  void SetBadChecksum(int count);
  void SetChecksumErrorStatus(int count);  // answers status 3 without running the commands
  void SetReportOverride(uint8_t command, uint8_t report);  // 0: no override
  // While held, the board reads and logs the host's frames but keeps its replies, the changes
  // of its sense line and (on the simulated line) its word that it has handled them until
  // released: a board thread that a busy machine leaves without the processor for as long as
  // the test likes, with no clock.
  void HoldReplies(bool hold);
  // Holds the sense line low (a node asking for an address) regardless of the addressing.
  void SetSenseForcedLow(bool low);

  // What the board saw: the host's frames as they arrived on the line (escaped) and decoded.
  // The log is on from construction; a long-running cabinet turns it off, or it grows for ever.
  void SetHostFrameLog(bool on);
  struct HostFrame {
    std::vector<uint8_t> wire;
    uint8_t node;
    std::vector<uint8_t> data;
  };
  std::vector<HostFrame> TakeHostFrames();
  int GetResetCount();
  int GetRetransmitRequests();
  bool GetHostRts();
  bool IsSenseLow();

 private:
  struct Reply;
  static uint32_t ServeThread(void* self);
  void Serve();
  void HandleFrame(uint8_t node, const uint8_t* data, int length);
  void HandleBroadcast(const uint8_t* data, int length);
  void RunCommands(SimJvsNode* node, uint8_t address, const uint8_t* data, int length);
  bool RunCommand(SimJvsNode* node, const uint8_t* command, int length, Reply& reply);
  bool RunCardCommand(SimJvsNode& node, const uint8_t* command, Reply& reply);
  void SendReply(const uint8_t* data, int length);
  // Sends the sense line's level and the replies kept while held.
  void FlushHeldReplies();
  void UpdateSense();
  SimJvsNode* NodeAt(int index);
  SimJvsNode* NodeByAddress(uint8_t address);

  platform::CriticalSection lock_;
  std::vector<SimJvsNode> nodes_;
  uint8_t configuration_ = 0;
  std::unique_ptr<platform::SerialPort> line_;
  platform::Thread thread_;
  bool stop_ = false;
  bool running_ = false;
  JvsFrameReceiver receiver_;
  static constexpr int kWireBytes = 1024;
  uint8_t wire_[kWireBytes] = {};  // bytes of the frame being received
  int wireLength_ = 0;
  bool logHostFrames_ = true;
  std::vector<HostFrame> hostFrames_;
  uint8_t lastReply_[256] = {};
  int lastReplyLength_ = 0;
  bool senseLow_ = true;
  bool senseForcedLow_ = false;
  bool hostRts_ = false;
  int resets_ = 0;
  int retransmitRequests_ = 0;
  int silent_ = 0;
  int badChecksum_ = 0;
  bool holdReplies_ = false;
  static constexpr int kHeldBytes = 4 * kJvsMaxEncodedFrame;
  uint8_t held_[kHeldBytes] = {};  // replies kept while held, back to back
  int heldLength_ = 0;
  bool senseHeld_ = false;  // a change of the sense line kept while held
  bool unmarked_ = false;  // bytes read whose handling the line has not been told of
  int checksumErrorStatus_ = 0;
  uint8_t reportOverride_[256] = {};
};

/*
 * Answers the host's JVS frames on a serving thread. Serve reads the line and Receive feeds each
 * byte to a JvsFrameReceiver. HandleFrame routes a complete frame to re-transmit, to the reset and
 * addressing broadcasts, or to RunCommands. RunCommands builds a Reply from each command, and
 * SendReply encodes it, can corrupt it, and then holds or writes it. All state sits behind lock_,
 * which the serving thread shares with the setters other threads call. The fault counters count
 * down once per reply they affect, and a negative count lasts until changed.
 */
#include "tools/sim/SimJvsBoard.h"

#include <cstring>

namespace {

constexpr uint8_t kStatusNormal = 1;
constexpr uint8_t kStatusUnknownCommand = 2;
constexpr uint8_t kStatusChecksumError = 3;
constexpr uint8_t kStatusOverflow = 4;
constexpr uint8_t kReportNormal = 1;
// A reply's data, the status byte included, may not exceed this; RunCommands answers larger ones
// with the overflow status.
constexpr int kMaxReplyData = 254;
// Identification text beyond this many characters is cut before the terminating zero.
constexpr int kMaxIdentification = 100;

// The length of the command at `command` with `available` bytes left in the frame, or -1 when
// the board does not know it.
int CommandLength(const uint8_t* command, int available) {
  // Lengths include the code byte: 0x20 takes 3, the code, a player count and bytes per player, as
  // RunCommand reads them.
  switch (command[0]) {
    case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x04: case 0x2F:
    case 0x6B: case 0x6D: case 0x6E: case 0x70: case 0x72: case 0x75: case 0x77:
      return 1;
    case 0x01: case 0x21: case 0x22: case 0x26: case 0x6F: case 0xF0: case 0xF1:
      return 2;
    case 0x05: case 0x20:
      return 3;
    case 0x30: case 0x31: case 0x35:
      return 4;
    case 0x32:
      // A count byte of 3 gives 5 bytes; RunCommands rejects the command when fewer remain in the
      // frame.
      return available >= 2 ? 2 + command[1] : -1;
    case 0x71: case 0x73:
      return 5;
    case 0x6A: case 0x74:
      return 6;
    case 0x6C:
      return 134;
    case 0x76:
      return 150;
    default:
      return -1;
  }
}

// Little-endian: bytes 01 02 03 04 give 0x04030201.
uint32_t GetWord(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Replaces the frame's checksum by a wrong one; the new frame length.
int CorruptChecksum(uint8_t* frame, int frameLength, const uint8_t* data, int length) {
  // Rebuilds the sum the frame was encoded with, node plus length-plus-one plus every data byte
  // modulo 256, so that sum + 1 is sure to differ from it.
  uint8_t sum = static_cast<uint8_t>(kJvsHostNode + length + 1);
  for (int i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  // An escaped checksum is the only place where 0xD0 stands second to last.
  frameLength -= frame[frameLength - 2] == kJvsEscape ? 2 : 1;
  // EscapeJvsByte writes one or two bytes where the old checksum began, and its count is added
  // back onto the length.
  return frameLength + EscapeJvsByte(static_cast<uint8_t>(sum + 1), frame + frameLength);
}

// Ignores the port name: every open gets a fresh pair from Connect, whose Start stops any thread
// serving an earlier line.
std::unique_ptr<platform::SerialPort> ProvideLine(const char*, void* board) {
  return static_cast<SimJvsBoard*>(board)->Connect();
}

}  // namespace

// A reply in fixed storage: the serving thread must not allocate. Replies that outgrow it are
// answered with the overflow status, as are those above the frame's limit.
struct SimJvsBoard::Reply {
  // Fixed storage, so building a reply never allocates on the serving thread.
  static constexpr int kCapacity = 1024;
  // data[0] is the status byte. It starts as normal and is rewritten in place for an unknown
  // command, so length starts at 1.
  uint8_t data[kCapacity] = {kStatusNormal};
  int length = 1;
  bool overflow = false;

  // A byte past capacity is dropped and only marks the reply as overflowing.
  void Byte(uint8_t value) {
    if (length < kCapacity) {
      data[length++] = value;
    } else {
      overflow = true;
    }
  }
  void Report(uint8_t report = kReportNormal) { Byte(report); }
  // Least significant byte first, like GetWord reads them.
  void Word(uint32_t value) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(value >> (8 * i)));
  }
  void Zeros(int count) {
    for (int i = 0; i < count; ++i) Byte(0);
  }
};

SimJvsBoard::SimJvsBoard() = default;

// Joins the serving thread before any member it uses is destroyed.
SimJvsBoard::~SimJvsBoard() { Stop(); }

std::unique_ptr<SimJvsBoard> SimJvsBoard::CreateCabinet() {
  std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
  if (!board) return board;
  // SimCabinet::Install overwrites this with its own display choice.
  board->SetConfigurationByte(0x01);
  board->AddNode(SimJvsNode::PlayerBoard());
  board->AddNode(SimJvsNode::PlayerBoard());
  return board;
}

std::unique_ptr<SimJvsBoard> SimJvsBoard::CreateCabinetWithCardReaders() {
  std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
  if (!board) return board;
  board->SetConfigurationByte(0x01);
  // Nodes take addresses in the order they were added, so the readers, added first, get the first
  // addresses the host hands out.
  board->AddNode(SimJvsNode::CardReader());
  board->AddNode(SimJvsNode::CardReader());
  board->AddNode(SimJvsNode::PlayerBoard());
  board->AddNode(SimJvsNode::PlayerBoard());
  return board;
}

std::unique_ptr<SimJvsBoard> SimJvsBoard::CreateLanCabinet(bool cardReader) {
  std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
  if (!board) return board;
  board->SetConfigurationByte(0x01);
  if (cardReader) board->AddNode(SimJvsNode::CardReader());
  board->AddNode(SimJvsNode::SwitchCoinBoard());
  return board;
}

void SimJvsBoard::AddNode(const SimJvsNode& node) {
  platform::ScopedLock hold(lock_);
  nodes_.push_back(node);
  // A node added still at address 0 pulls the sense line low.
  UpdateSense();
}

int SimJvsBoard::GetNodeCount() {
  platform::ScopedLock hold(lock_);
  return static_cast<int>(nodes_.size());
}

SimJvsNode SimJvsBoard::GetNode(int index) {
  platform::ScopedLock hold(lock_);
  SimJvsNode* node = NodeAt(index);
  // Copied under the lock so the caller never sees a node the serving thread is halfway through
  // changing.
  return node != nullptr ? *node : SimJvsNode();
}

bool SimJvsBoard::Start(std::unique_ptr<platform::SerialPort> line) {
  // Stopping first means at most one thread ever serves, and each line gets a clean state.
  Stop();
  if (!line) return false;
  {
    platform::ScopedLock hold(lock_);
    line_ = std::move(line);
    stop_ = false;
    receiver_.Reset();
    wireLength_ = 0;
    heldLength_ = 0;
    senseHeld_ = false;
    unmarked_ = false;
    // Every node forgets its address, so the sense line goes low and the host must reset and
    // address the bus again.
    for (SimJvsNode& node : nodes_) node.address = 0;
    UpdateSense();
  }
  running_ = thread_.Start(ServeThread, this);
  // The board stands in for hardware that answers within the bus time whatever the host's load.
  // The host's exchange thread runs time-critical; at normal priority this thread can be left
  // without the processor for longer than the host waits for a reply (seen while a demo battle
  // renders on a loaded machine), and the late reply then answers the host's next frame.
  if (running_) thread_.SetPriority(platform::ThreadPriority::kTimeCritical);
  return running_;
}

// stop_ is set under the lock, but the wait happens outside it: Serve takes lock_ on every turn
// and could not finish while Stop held it.
void SimJvsBoard::Stop() {
  {
    platform::ScopedLock hold(lock_);
    stop_ = true;
  }
  if (running_) thread_.Wait();
  running_ = false;
  platform::ScopedLock hold(lock_);
  line_.reset();
}

std::unique_ptr<platform::SerialPort> SimJvsBoard::Connect() {
  std::unique_ptr<platform::SerialPort> host;
  std::unique_ptr<platform::SerialPort> board;
  // Null if the pair cannot be made or the serving thread does not start.
  if (!platform::CreateSocketSerialPair(host, board)) return nullptr;
  if (!Start(std::move(board))) return nullptr;
  return host;
}

// The board pointer becomes the provider's context, so the board must outlive the registration;
// RemoveSerialProvider clears it.
void SimJvsBoard::InstallAsSerialProvider() { platform::SetSerialPortProvider(ProvideLine, this); }

void SimJvsBoard::RemoveSerialProvider() { platform::SetSerialPortProvider(nullptr, nullptr); }

uint32_t SimJvsBoard::ServeThread(void* self) {
  static_cast<SimJvsBoard*>(self)->Serve();
  return 0;
}

void SimJvsBoard::Serve() {
  // One read takes at most this many bytes; a longer burst simply arrives over several turns.
  uint8_t bytes[600];
  for (;;) {
    platform::SerialPort* line = nullptr;
    {
      platform::ScopedLock hold(lock_);
      if (stop_) return;
      line = line_.get();
    }
    // Only this thread reads the line while it serves, and Stop waits for it before dropping it.
    int got = line->Read(bytes, sizeof bytes, 5);
    // The thread ends by itself here, but running_ stays set, so Stop still joins it.
    if (got < 0) return;  // the host closed its end
    platform::ScopedLock hold(lock_);
    // The host's RTS shows up on this end's CTS.
    hostRts_ = line->GetCts() == 1;
    if (got > 0) {
      Receive(bytes, got);
      unmarked_ = true;
    }
    // The host of the simulated line waits for this word, not for a clock: every byte read
    // has had its answer.
    if (holdReplies_) continue;
    FlushHeldReplies();
    if (unmarked_) line->MarkHandled();
    unmarked_ = false;
  }
}

// Runs with lock_ held: it sends the latest sense level first, then the held replies in the order
// they were queued.
void SimJvsBoard::FlushHeldReplies() {
  if (senseHeld_ && line_) line_->SetRts(!senseLow_);
  senseHeld_ = false;
  if (heldLength_ > 0 && line_) line_->Write(held_, heldLength_);
  heldLength_ = 0;
}

void SimJvsBoard::Receive(const uint8_t* bytes, int length) {
  platform::ScopedLock hold(lock_);
  for (int i = 0; i < length; ++i) {
    // A sync byte starts a new capture; past kWireBytes the capture is cut, but the receiver still
    // gets every byte.
    if (bytes[i] == kJvsSync) wireLength_ = 0;
    if (wireLength_ < kWireBytes) wire_[wireLength_++] = bytes[i];
    JvsFrameReceiver::Event event = receiver_.Feed(bytes[i]);
    if (event == JvsFrameReceiver::Event::kFrame) {
      if (logHostFrames_) {
        hostFrames_.push_back(HostFrame{
            std::vector<uint8_t>(wire_, wire_ + wireLength_), receiver_.GetNode(),
            std::vector<uint8_t>(receiver_.GetData(), receiver_.GetData() + receiver_.GetDataLength())});
      }
      HandleFrame(receiver_.GetNode(), receiver_.GetData(), receiver_.GetDataLength());
    } else if (event == JvsFrameReceiver::Event::kBadFrame) {
      // A node that saw a damaged frame for itself asks for it again with status 3.
      const uint8_t node = receiver_.GetNode();
      // A damaged frame for a node the bus does not have, or for the broadcast address, draws no
      // reply.
      if (node == kJvsHostNode || NodeByAddress(node) != nullptr) {
        const uint8_t status = kStatusChecksumError;
        SendReply(&status, 1);
      }
    }
  }
}

SimJvsNode* SimJvsBoard::NodeAt(int index) {
  if (index < 0 || index >= static_cast<int>(nodes_.size())) return nullptr;
  return &nodes_[static_cast<size_t>(index)];
}

SimJvsNode* SimJvsBoard::NodeByAddress(uint8_t address) {
  // Address 0 means a node has none yet, so it never matches. With duplicate addresses the first
  // node added wins.
  if (address == 0) return nullptr;
  for (SimJvsNode& node : nodes_) {
    if (node.address == address) return &node;
  }
  return nullptr;
}

void SimJvsBoard::UpdateSense() {
  // Low when forced, or while any node is still at address 0.
  bool low = senseForcedLow_;
  for (const SimJvsNode& node : nodes_) low = low || node.address == 0;
  senseLow_ = low;
  // The board's RTS is wired to the host's CTS, the sense line: off while a node wants an address.
  if (holdReplies_) {
    // The level is kept in senseLow_, and FlushHeldReplies sends only the latest one.
    senseHeld_ = true;
    return;
  }
  if (line_) line_->SetRts(!low);
}

void SimJvsBoard::HandleFrame(uint8_t address, const uint8_t* data, int length) {
  // Only a frame holding that lone byte is a re-transmit; the same code inside a longer frame
  // falls through to RunCommands and is answered as unknown.
  if (length == 1 && data[0] == 0x2F) {
    // Re-transmit: the last reply again, whoever it came from.
    if (address != kJvsBroadcast && address != kJvsHostNode && NodeByAddress(address) == nullptr) return;
    ++retransmitRequests_;
    if (lastReplyLength_ > 0) {
      // SendReply copies its input into lastReply_, so the reply is copied out first rather than
      // passed as both source and destination.
      uint8_t again[sizeof lastReply_];
      std::memcpy(again, lastReply_, static_cast<size_t>(lastReplyLength_));
      // A re-transmit bypasses RunCommands, so checksumErrorStatus_ does not apply, while silent
      // and bad-checksum faults still do.
      SendReply(again, lastReplyLength_);
    }
    return;
  }
  if (address == kJvsBroadcast) {
    HandleBroadcast(data, length);
    return;
  }
  if (address == kJvsHostNode) {
    RunCommands(nullptr, address, data, length);
    return;
  }
  SimJvsNode* node = NodeByAddress(address);
  if (node != nullptr) RunCommands(node, address, data, length);
}

void SimJvsBoard::HandleBroadcast(const uint8_t* data, int length) {
  // Clears every address; the reset gets no reply.
  if (length >= 2 && data[0] == 0xF0 && data[1] == 0xD9) {
    ++resets_;
    for (SimJvsNode& node : nodes_) node.address = 0;
    UpdateSense();
    return;
  }
  if (length >= 2 && data[0] == 0xF1) {
    // Each address command gives the address to the first node, in added order, that has none, and
    // only that node answers. Once all nodes have addresses, the command gets no reply.
    for (SimJvsNode& node : nodes_) {
      if (node.address != 0) continue;
      node.address = data[1];
      UpdateSense();
      const uint8_t reply[2] = {kStatusNormal, kReportNormal};
      SendReply(reply, 2);
      return;
    }
  }
}

void SimJvsBoard::RunCommands(SimJvsNode* node, uint8_t, const uint8_t* data, int length) {
  Reply reply;
  // The whole frame is answered with status 3 and none of its commands runs; a negative count
  // never runs out.
  if (checksumErrorStatus_ != 0) {
    if (checksumErrorStatus_ > 0) --checksumErrorStatus_;
    const uint8_t status = kStatusChecksumError;
    SendReply(&status, 1);
    return;
  }
  for (int at = 0; at < length;) {
    const int commandLength = CommandLength(data + at, length - at);
    // An unknown code or a command running past the frame stops the loop with status 2, but
    // earlier commands' reports stay in the reply. For example, 11 99 answers status 2 followed by
    // 0x11's report and revision.
    if (commandLength <= 0 || at + commandLength > length) {
      reply.data[0] = kStatusUnknownCommand;
      break;
    }
    const int reportAt = reply.length;
    if (!RunCommand(node, data + at, commandLength, reply)) {
      reply.data[0] = kStatusUnknownCommand;
      break;
    }
    const uint8_t override = reportOverride_[data[at]];
    // The override replaces everything the command wrote with one report byte: a 0x20 answer of
    // report plus switch bytes becomes a single override byte.
    if (override != 0 && reply.length > reportAt) {
      reply.length = reportAt;
      reply.Report(override);
    }
    at += commandLength;
  }
  // One status-4 byte replaces the whole reply, whether storage overflowed or the data passed
  // kMaxReplyData.
  if (reply.overflow || reply.length > kMaxReplyData) {
    const uint8_t status = kStatusOverflow;
    SendReply(&status, 1);
    return;
  }
  SendReply(reply.data, reply.length);
}

bool SimJvsBoard::RunCommand(SimJvsNode* node, const uint8_t* command, int length, Reply& reply) {
  const uint8_t code = command[0];
  // A null node is the frame addressed to kJvsHostNode. It answers 0x01 with report and
  // configuration byte, 0x04 and 0x05 with a bare report, and nothing else.
  if (node == nullptr) {
    // The cabinet's own configuration node.
    if (code == 0x01) {
      reply.Report();
      reply.Byte(configuration_);
      return true;
    }
    if (code == 0x04 || code == 0x05) {
      reply.Report();
      return true;
    }
    return false;
  }
  switch (code) {
    case 0x10: {
      reply.Report();
      const std::string& text = node->identification;
      const size_t count = text.size() < kMaxIdentification ? text.size() : kMaxIdentification;
      for (size_t i = 0; i < count; ++i) reply.Byte(static_cast<uint8_t>(text[i]));
      reply.Byte(0);
      return true;
    }
    case 0x11: reply.Report(); reply.Byte(node->commandRevision); return true;
    case 0x12: reply.Report(); reply.Byte(node->jvsRevision); return true;
    case 0x13: reply.Report(); reply.Byte(node->commVersion); return true;
    case 0x14: {
      reply.Report();
      // Each feature is four bytes, a code, two parameters and a zero, and a lone zero ends the
      // list.
      auto feature = [&reply](uint8_t c, int p1, int p2) {
        reply.Byte(c);
        reply.Byte(static_cast<uint8_t>(p1));
        reply.Byte(static_cast<uint8_t>(p2));
        reply.Byte(0);
      };
      if (node->kind == SimJvsNode::Kind::kSwitchCoin) {
        feature(0x01, node->players, node->switchesPerPlayer);
        feature(0x02, node->coinSlots, 0);
        if (node->generalInput) feature(0x07, 8, 0);
        if (node->outputs > 0) feature(0x12, node->outputs, 0);
      } else if (node->kind == SimJvsNode::Kind::kCardReader) {
        feature(0x07, 8, 0);
        feature(0x12, 8, 0);
      }
      reply.Byte(0);
      return true;
    }
    case 0x20: {
      if (node->kind != SimJvsNode::Kind::kSwitchCoin) return false;
      reply.Report();
      reply.Byte(node->systemSwitches);
      // Players past the node's own, or past four, read as zero bytes, and so does any byte past
      // the fourth.
      for (int player = 0; player < command[1]; ++player) {
        const uint32_t bits = (player < node->players && player < 4) ? node->playerSwitches[player] : 0;
        // Bytes come most significant first: bits 0xAABBCCDD with two bytes per player give AA BB.
        for (int k = 0; k < command[2]; ++k) reply.Byte(k < 4 ? static_cast<uint8_t>(bits >> (24 - 8 * k)) : 0);
      }
      return true;
    }
    case 0x21: {
      if (node->kind != SimJvsNode::Kind::kSwitchCoin) return false;
      reply.Report();
      for (int slot = 0; slot < command[1]; ++slot) {
        uint16_t word = 0;
        if (slot < node->coinSlots && slot < 4) {
          // Condition in the top two bits, count in the low fourteen, sent big-endian: condition 1
          // and count 5 give 40 05.
          word = static_cast<uint16_t>(node->coinConditions[slot] << 14 | (node->coinCounts[slot] & 0x3FFF));
        }
        reply.Byte(static_cast<uint8_t>(word >> 8));
        reply.Byte(static_cast<uint8_t>(word));
      }
      return true;
    }
    case 0x30:
    case 0x35: {
      if (node->kind != SimJvsNode::Kind::kSwitchCoin) return false;
      // The command's slot is 1-based and its amount big-endian. 0x30 subtracts and 0x35 adds,
      // clamped to 0..0x3FFF: a count of 3 less 5 gives 0.
      const int slot = command[1] - 1;
      const int amount = command[2] << 8 | command[3];
      if (slot >= 0 && slot < node->coinSlots && slot < 4) {
        int count = node->coinCounts[slot] + (code == 0x30 ? -amount : amount);
        node->coinCounts[slot] = static_cast<uint16_t>(count < 0 ? 0 : (count > 0x3FFF ? 0x3FFF : count));
      }
      // An out-of-range slot changes nothing but still reports normal.
      reply.Report();
      return true;
    }
    case 0x32: {
      // At most eight output bytes are kept, and this command is accepted from any kind of node.
      const int count = length - 2 < 8 ? length - 2 : 8;
      std::memcpy(node->outputBytes, command + 2, static_cast<size_t>(count));
      node->outputLength = count;
      reply.Report();
      return true;
    }
    default:
      // Only card-reader nodes take the remaining commands; on any other node they are unknown.
      if (node->kind == SimJvsNode::Kind::kCardReader) return RunCardCommand(*node, command, reply);
      return false;
  }
}

bool SimJvsBoard::RunCardCommand(SimJvsNode& node, const uint8_t* command, Reply& reply) {
  switch (command[0]) {
    case 0x26:
      reply.Report();
      // The byte is 0x30 with a card in, 0 without.
      reply.Byte(node.cardInserted ? 0x30 : 0x00);
      return true;
    case 0x6D:
      reply.Report();
      reply.Byte(node.readerStatus);
      return true;
    case 0x6E:
      node.selectedBlock = -1;
      reply.Report();
      return true;
    case 0x77: {
      reply.Report();
      // The block count is followed by exactly two headers, written as little-endian words; a
      // missing block reads 0xFFFFFFFF.
      reply.Byte(static_cast<uint8_t>(node.cardInserted ? node.blocks.size() : 0));
      for (size_t i = 0; i < 2; ++i) {
        const bool present = node.cardInserted && i < node.blocks.size();
        reply.Word(present ? node.blocks[i].header : 0xFFFFFFFFu);
      }
      return true;
    }
    case 0x70:
      reply.Report();
      reply.Word(node.cardInserted && !node.blocks.empty() ? node.blocks[0].header : 0xFFFFFFFFu);
      return true;
    case 0x71: {
      const uint32_t key = GetWord(command + 1);
      node.selectedBlock = -1;
      for (size_t i = 0; i < node.blocks.size(); ++i) {
        // Every block is checked, so the last block whose header matches is the one selected; with
        // no card or no match, the selection stays at -1.
        if (node.cardInserted && node.blocks[i].header == key) node.selectedBlock = static_cast<int>(i);
      }
      reply.Report();
      return true;
    }
    case 0x72: {
      reply.Report();
      const bool selected = node.selectedBlock >= 0 && node.selectedBlock < static_cast<int>(node.blocks.size());
      for (int i = 0; i < 16; ++i) {
        // Sixteen bytes of the selected block's text, or zeros when nothing is selected.
        reply.Byte(selected ? node.blocks[static_cast<size_t>(node.selectedBlock)].text[i] : 0);
      }
      return true;
    }
    case 0x75:
      reply.Report();
      reply.Zeros(144);
      return true;
    case 0x6B:
      reply.Report();
      reply.Zeros(128);
      return true;
    // These are accepted and reported with no data.
    case 0x6A: case 0x6C: case 0x6F: case 0x73: case 0x74: case 0x76:
      reply.Report();
      return true;
    default:
      return false;
  }
}

void SimJvsBoard::SendReply(const uint8_t* data, int length) {
  // A swallowed reply does not update lastReply_, so a re-transmit repeats the reply before it.
  if (silent_ != 0) {
    if (silent_ > 0) --silent_;
    return;
  }
  // Only replies that fit the buffer can be repeated; RunCommands keeps its replies under this
  // size.
  if (length <= static_cast<int>(sizeof lastReply_)) {
    std::memcpy(lastReply_, data, static_cast<size_t>(length));
    lastReplyLength_ = length;
  }
  uint8_t frame[kJvsMaxEncodedFrame];
  int frameLength = EncodeJvsFrame(kJvsHostNode, data, length, frame);
  // A frame that cannot be encoded is dropped without being held or written.
  if (frameLength == 0) return;
  if (badChecksum_ != 0) {
    if (badChecksum_ > 0) --badChecksum_;
    frameLength = CorruptChecksum(frame, frameLength, data, length);
  }
  // After release, replies keep queuing while held bytes remain, until Serve flushes them, so none
  // can overtake an earlier one.
  if (holdReplies_ || heldLength_ > 0) {
    // Kept in order behind the replies already held; a test that holds more loses the rest.
    if (heldLength_ + frameLength <= kHeldBytes) {
      std::memcpy(held_ + heldLength_, frame, static_cast<size_t>(frameLength));
      heldLength_ += frameLength;
    }
    return;
  }
  if (line_) line_->Write(frame, frameLength);
}

void SimJvsBoard::SetSystemSwitches(int node, uint8_t bits) {
  platform::ScopedLock hold(lock_);
  if (SimJvsNode* n = NodeAt(node)) n->systemSwitches = bits;
}

void SimJvsBoard::SetPlayerSwitches(int node, int player, uint32_t bits) {
  platform::ScopedLock hold(lock_);
  SimJvsNode* n = NodeAt(node);
  if (n != nullptr && player >= 0 && player < 4) n->playerSwitches[player] = bits;
}

void SimJvsBoard::InsertCoins(int node, int slot, int count) {
  platform::ScopedLock hold(lock_);
  SimJvsNode* n = NodeAt(node);
  // The slot is checked against four, not the node's coinSlots, so coins in a slot the node lacks
  // are never reported by 0x21.
  if (n == nullptr || slot < 0 || slot >= 4) return;
  int total = n->coinCounts[slot] + count;
  // count may be negative; the sum is clamped to 0..0x3FFF, as 0x30 and 0x35 do.
  n->coinCounts[slot] = static_cast<uint16_t>(total > 0x3FFF ? 0x3FFF : (total < 0 ? 0 : total));
}

uint16_t SimJvsBoard::GetCoinCount(int node, int slot) {
  platform::ScopedLock hold(lock_);
  SimJvsNode* n = NodeAt(node);
  return (n != nullptr && slot >= 0 && slot < 4) ? n->coinCounts[slot] : 0;
}

void SimJvsBoard::SetCoinCondition(int node, int slot, uint8_t condition) {
  platform::ScopedLock hold(lock_);
  SimJvsNode* n = NodeAt(node);
  // Only two bits are kept, the width the 0x21 answer gives the condition.
  if (n != nullptr && slot >= 0 && slot < 4) n->coinConditions[slot] = condition & 3;
}

void SimJvsBoard::SetConfigurationByte(uint8_t value) {
  platform::ScopedLock hold(lock_);
  configuration_ = value;
}

uint8_t SimJvsBoard::GetOutput(int node, int index) {
  platform::ScopedLock hold(lock_);
  SimJvsNode* n = NodeAt(node);
  return (n != nullptr && index >= 0 && index < n->outputLength) ? n->outputBytes[index] : 0;
}

void SimJvsBoard::SetCard(int node, bool inserted, const std::vector<SimJvsCardBlock>& blocks) {
  platform::ScopedLock hold(lock_);
  if (SimJvsNode* n = NodeAt(node)) {
    n->cardInserted = inserted;
    n->blocks = blocks;
    // A new card drops any block selected from the previous one.
    n->selectedBlock = -1;
  }
}

void SimJvsBoard::SetReaderStatus(int node, uint8_t status) {
  platform::ScopedLock hold(lock_);
  if (SimJvsNode* n = NodeAt(node)) n->readerStatus = status;
}

void SimJvsBoard::HoldReplies(bool hold) {
  platform::ScopedLock guard(lock_);
  // Release takes effect at the serving thread's next turn, which flushes what was held.
  holdReplies_ = hold;
}

void SimJvsBoard::SetSilent(int count) {
  platform::ScopedLock hold(lock_);
  silent_ = count;
}

void SimJvsBoard::SetBadChecksum(int count) {
  platform::ScopedLock hold(lock_);
  badChecksum_ = count;
}

void SimJvsBoard::SetChecksumErrorStatus(int count) {
  platform::ScopedLock hold(lock_);
  checksumErrorStatus_ = count;
}

void SimJvsBoard::SetReportOverride(uint8_t command, uint8_t report) {
  platform::ScopedLock hold(lock_);
  // Indexed by command code, so all 256 codes can be overridden.
  reportOverride_[command] = report;
}

void SimJvsBoard::SetSenseForcedLow(bool low) {
  platform::ScopedLock hold(lock_);
  senseForcedLow_ = low;
  UpdateSense();
}

void SimJvsBoard::SetHostFrameLog(bool on) {
  platform::ScopedLock hold(lock_);
  logHostFrames_ = on;
  // Swapping with an empty vector also frees the capacity, which clear would keep.
  if (!on) std::vector<HostFrame>().swap(hostFrames_);
}

std::vector<SimJvsBoard::HostFrame> SimJvsBoard::TakeHostFrames() {
  platform::ScopedLock hold(lock_);
  std::vector<HostFrame> frames;
  // The swap hands over the frames without copying and leaves the log empty for the next call.
  frames.swap(hostFrames_);
  return frames;
}

int SimJvsBoard::GetResetCount() {
  platform::ScopedLock hold(lock_);
  return resets_;
}

int SimJvsBoard::GetRetransmitRequests() {
  platform::ScopedLock hold(lock_);
  return retransmitRequests_;
}

bool SimJvsBoard::GetHostRts() {
  platform::ScopedLock hold(lock_);
  // Read from the line itself, so that a test sees the level the host set last, not the one the
  // serving thread sampled at its last turn.
  if (line_) hostRts_ = line_->GetCts() == 1;
  return hostRts_;
}

bool SimJvsBoard::IsSenseLow() {
  platform::ScopedLock hold(lock_);
  // The level the board has decided, which during a hold may not be on the line yet.
  return senseLow_;
}

#include "arcade/jvs/JvsLink.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "arcade/jvs/JvsFrame.h"
#include "platform/system/CriticalSection.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/Event.h"
#include "platform/system/SerialPort.h"
#include "platform/system/Thread.h"

namespace {

constexpr int kReadChunk = 516;
constexpr int kMaxRetries = 5;
constexpr int kResetAttempts = 10;
constexpr uint8_t kReportNormal = 1;
constexpr uint8_t kStatusNormal = 1;
constexpr uint8_t kStatusChecksumError = 3;

struct LinkState {
  // A link still open when the program ends (exit() called by a library, say) has nobody to
  // close it: its exchange thread is stopped here, before the members it uses go.
  ~LinkState() { StopThread(); }
  // Stops and waits for the exchange thread, once; nothing when it was already stopped.
  void StopThread();

  std::unique_ptr<platform::SerialPort> port;
  std::atomic<bool> open{false};
  std::atomic<bool> stop{false};
  platform::Event wake{platform::Event::Mode::kManual};
  platform::Event resume{platform::Event::Mode::kManual};  // ends the self-suspension after a failure
  platform::Thread thread;
  platform::CriticalSection lock;
  int32_t status = kJvsLinkNotOpen;
  std::atomic<int> nodeCount{0};  // one more than the highest assigned address
  JvsReportCallback callback = nullptr;
  JvsCommandQueue queues[kJvsQueueCount];
  JvsNodeInfo nodes[kJvsMaxNodes] = {};
  uint8_t lastFrame[kJvsMaxEncodedFrame] = {};
  int lastFrameLength = 0;
  uint8_t lastNode = 0;
  uint8_t reply[kJvsReplyCapacity] = {};
  JvsFrameReceiver receiver{kJvsHostNode};
  uint32_t resetWaitMs = 1000;
  uint32_t startupPauseMs = 1000;
  uint32_t replyTimeoutMs = 20;
};

// The stop flag ends the waits for a request and for the reset; the resume event ends the
// thread's wait after a failure; the wake event cuts a reset pause short.
void LinkState::StopThread() {
  if (stop.load()) return;
  stop.store(true);
  resume.Set();
  platform::Sleep(1);
  wake.Set();
  while (!thread.Wait(1)) resume.Set();
}

LinkState& Link() {
  static LinkState state;
  return state;
}

void SetStatus(int32_t status) {
  platform::ScopedLock hold(Link().lock);
  Link().status = status;
}

int QueueIndex(int index) { return (index < 0 || index > kJvsBroadcastQueue) ? kJvsBroadcastQueue : index; }

// Asks the node of the last frame to send its reply again.
void RequestRetransmit() {
  LinkState& link = Link();
  const uint8_t node = link.lastNode;
  const uint8_t request[5] = {kJvsSync, node, 0x02, 0x2F, static_cast<uint8_t>(node + 0x31)};
  link.port->Write(request, sizeof request);
}

// Ends the thread's work after a failure: the status tells why, and the thread waits until Close
// resumes it.
uint32_t Fail(int32_t status) {
  SetStatus(status);
  Link().resume.Wait();
  return 0;
}

// The failure's status says only "communication error" or "too many nodes"; the operator
// learns on stderr which step of the bus failed, and at which node.
void SayWhy(const std::string& why) { platform::OutputDebugString(("JVS: " + why + "\n").c_str()); }

std::string Hex(uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

void StoreNodeReply(JvsNodeInfo& node, uint8_t command, const uint8_t* reply, int count) {
  const uint8_t* data = reply + 2;
  const int length = count - 2;
  switch (command) {
    case 0x10: {
      int text = length < 255 ? length : 255;
      std::memcpy(node.identification, data, static_cast<size_t>(text));
      node.identification[text] = '\0';
      break;
    }
    case 0x11: node.commandRevision = length > 0 ? data[0] : 0; break;
    case 0x12: node.jvsRevision = length > 0 ? data[0] : 0; break;
    case 0x13: node.commVersion = length > 0 ? data[0] : 0; break;
    case 0x14:
      std::memset(node.features, 0, sizeof node.features);
      for (int at = 0; at + 4 <= length; at += 4) {
        const uint8_t code = data[at];
        if (code >= 1 && code <= 31) std::memcpy(&node.features[code], data + at, 4);
      }
      break;
    default: break;
  }
}

// Hands every queued command of the node its part of the reply.
void ReportReplies(int node, int count) {
  LinkState& link = Link();
  if (link.callback == nullptr) return;
  const JvsCommandQueue& queue = link.queues[node];
  int position = 1;
  for (int k = 0; k < queue.count; ++k) {
    int used = link.callback(node, queue.Command(k), link.reply + position, count - position);
    if (used < 0) break;
    position += used;
    if (position > count) position = count;
  }
}

// Waits for what a node sends: on a wire, up to the reply limit; from the simulated board, which
// has no wire, until it has handled what it was sent, however late its thread runs.
int AwaitReply(uint8_t* chunk) {
  LinkState& link = Link();
  return link.port->ReadReply(chunk, kReadChunk, link.replyTimeoutMs);
}

// A node asked to send its reply again may still send the first one, late: the copies that
// follow the reply taken are read and dropped until the line stays quiet for a reply's wait, so
// that none can pass for the next node's reply.
void DropLateCopies() {
  LinkState& link = Link();
  uint8_t chunk[kReadChunk];
  link.port->SetRts(false);
  while (AwaitReply(chunk) > 0) {
  }
  link.port->SetRts(true);
}

// Waits while idle until the game requests an exchange; false when the link is stopping.
bool WaitForRequest() {
  LinkState& link = Link();
  for (;;) {
    if (link.stop.load()) return false;
    if (JvsLink::GetStatus() == kJvsLinkRequested) return true;
    platform::Sleep(1);
  }
}

// Waits until the link is idle; false when it reports a failure instead.
bool WaitIdle() {
  for (;;) {
    int32_t status = JvsLink::GetStatus();
    if (status == kJvsLinkIdle) return true;
    if (status < 0) return false;
    platform::Sleep(1);
  }
}

// The resets ended with the sense line still not off: no board asked for an address. The bus
// status alone says only "connect error"; the operator learns which line was read and what it
// showed.
void ReportSenseNeverOff(int sense) {
  LinkState& link = Link();
  const std::string line = link.port ? link.port->DescribeCts() : std::string("the sense line");
  const char* seen = sense < 0 ? "never reported a level" : "stayed on";
  const std::string reading = link.port ? link.port->DescribeCtsReading() : std::string();
  const std::string text = "JVS: bus reset: " + line + " " + seen + " through " +
                           std::to_string(kResetAttempts) + " resets" +
                           (reading.empty() ? std::string() : " (" + reading + ")") +
                           "; a board pulls it off while it waits for its address\n";
  platform::OutputDebugString(text.c_str());
}

}  // namespace

bool JvsLink::SendFrame(uint8_t node) {
  LinkState& link = Link();
  const JvsCommandQueue& queue = link.queues[QueueIndex(node)];
  if (queue.count == 0 || queue.DataLength() > kJvsMaxFrameData) return false;
  // Bytes still waiting belong to an earlier exchange; they must not pass for this reply.
  uint8_t stale[kReadChunk];
  while (link.port->Read(stale, kReadChunk, 0) > 0) {
  }
  link.lastFrameLength = EncodeJvsFrame(node, queue.data, queue.DataLength(), link.lastFrame);
  link.lastNode = node;
  link.port->Write(link.lastFrame, link.lastFrameLength);
  return true;
}

// Reads into the link's reply buffer; -1 after more than five retries or an unusable status.
int JvsLink::ReadReply() {
  LinkState& link = Link();
  link.receiver.Reset();
  int retries = 0;
  bool askedAgain = false;
  uint8_t chunk[kReadChunk];
  for (;;) {
    int got = link.port->Read(chunk, kReadChunk, 0);
    if (got <= 0) {
      link.port->SetRts(false);
      got = AwaitReply(chunk);
      link.port->SetRts(true);
    }
    if (got <= 0) {
      if (++retries > kMaxRetries) return -1;
      RequestRetransmit();
      askedAgain = true;
      continue;
    }
    for (int i = 0; i < got; ++i) {
      JvsFrameReceiver::Event event = link.receiver.Feed(chunk[i]);
      if (event == JvsFrameReceiver::Event::kNone) continue;
      if (event == JvsFrameReceiver::Event::kFrame) {
        const int count = link.receiver.GetDataLength();
        const uint8_t status = count > 0 ? link.receiver.GetData()[0] : 0;
        if (status == kStatusChecksumError) {
          if (++retries > kMaxRetries) return -1;
          link.port->Write(link.lastFrame, link.lastFrameLength);
          continue;
        }
        if (status != 1 && status != 2 && status != 4) return -1;
        std::memcpy(link.reply, link.receiver.GetData(), static_cast<size_t>(count));
        if (askedAgain) DropLateCopies();
        return count;
      }
      if (++retries > kMaxRetries) return -1;
      RequestRetransmit();
      askedAgain = true;
    }
  }
}

int JvsLink::Ask(uint8_t node, const uint8_t* command, int length) {
  LinkState& link = Link();
  JvsCommandQueue& queue = link.queues[QueueIndex(node)];
  queue.Clear();
  queue.Append(command, length);
  if (!SendFrame(node)) return -1;
  int count = ReadReply();
  if (count < 2 || link.reply[0] != kStatusNormal || link.reply[1] != kReportNormal) return -1;
  return count;
}

// Resets the bus until a node pulls the sense line low, at most ten times.
void JvsLink::ResetBus() {
  LinkState& link = Link();
  const uint8_t reset[2] = {0xF0, 0xD9};
  for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
    JvsCommandQueue& queue = link.queues[kJvsBroadcastQueue];
    queue.Clear();
    queue.Append(reset, 2);
    SendFrame(kJvsBroadcast);
    if (link.stop.load()) return;
    link.wake.Wait(link.resetWaitMs);
    if (link.stop.load()) return;
    // The simulated board pulls the line when its thread has taken the reset, which a busy
    // machine may run after the pause: its line is read once it has.
    link.port->WaitHandled();
    if (JvsLink::GetSense() == 0) return;
  }
}

int32_t JvsLink::AssignAddresses() {
  LinkState& link = Link();
  int address = 1;
  for (;;) {
    const uint8_t command[2] = {0xF1, static_cast<uint8_t>(address)};
    if (Ask(kJvsBroadcast, command, 2) < 0) {
      SayWhy("bus start: the sense line was off (a board waits for an address) but address " +
             std::to_string(address) + " got no usable answer through " +
             std::to_string(kMaxRetries) + " retries");
      return kJvsLinkCommFailure;
    }
    ++address;
    if (GetSense() != 0) break;
    if (address > 31) {
      SayWhy("bus start: the sense line is still off after 31 addresses were taken");
      return kJvsLinkTooManyNodes;
    }
  }
  link.nodeCount.store(address);
  return 0;
}

bool JvsLink::QueryNodes() {
  LinkState& link = Link();
  static const uint8_t kQueries[] = {0x10, 0x11, 0x12, 0x13, 0x14};
  for (uint8_t command : kQueries) {
    for (int node = 1; node < link.nodeCount.load(); ++node) {
      int count = Ask(static_cast<uint8_t>(node), &command, 1);
      if (count < 0) {
        SayWhy("bus start: node " + std::to_string(node) + " gave no usable answer to command " +
               Hex(command));
        return false;
      }
      StoreNodeReply(link.nodes[node], command, link.reply, count);
    }
  }
  // The scan's queries must not be sent again to nodes whose client never queues anything.
  for (JvsCommandQueue& queue : link.queues) queue.Clear();
  return true;
}

uint32_t JvsLink::ExchangeThread(void*) {
  LinkState& link = Link();
  SetStatus(kJvsLinkStarting);
  link.nodeCount.store(0);
  for (JvsCommandQueue& queue : link.queues) queue.Clear();
  link.port->SetRts(true);

  ResetBus();
  if (link.stop.load()) return 0;
  const int sense = JvsLink::GetSense();
  if (sense != 0) {
    ReportSenseNeverOff(sense);
    return Fail(kJvsLinkCommFailure);
  }
  int32_t addressing = AssignAddresses();
  if (addressing != 0) return Fail(addressing);
  if (!QueryNodes()) return Fail(kJvsLinkCommFailure);

  while (!link.stop.load()) {
    // RTS is cleared before the status says idle, so that whoever sees the link idle sees it clear.
    link.port->SetRts(false);
    SetStatus(kJvsLinkIdle);
    if (!WaitForRequest()) return 0;
    link.port->SetRts(true);
    if (JvsLink::GetSense() == 0) {
      SayWhy("the sense line went off: a board lost its address (reset, or plugged in again)");
      return Fail(kJvsLinkCommFailure);
    }
    for (int node = 0; node < link.nodeCount.load(); ++node) {
      if (!SendFrame(static_cast<uint8_t>(node))) continue;
      SetStatus(kJvsLinkExchanging);
      int count = ReadReply();
      if (count < 1 || link.reply[0] != kStatusNormal) {
        SayWhy("node " + std::to_string(node) + " gave no usable answer to its exchange");
        return Fail(kJvsLinkCommFailure);
      }
      ReportReplies(node, count);
    }
  }
  return 0;
}

int JvsLink::Open(const char* portName, JvsReportCallback callback) {
  LinkState& link = Link();
  if (link.open.load()) return 0;
  link.wake.Reset();
  link.resume.Reset();
  if (!OpenPort(portName)) return 0;
  link.callback = callback;
  link.open.store(true);
  SetStatus(kJvsLinkStarting);
  link.stop.store(false);
  if (!link.thread.Start(ExchangeThread, nullptr, true)) {
    Close();
    return 0;
  }
  link.thread.SetPriority(platform::ThreadPriority::kTimeCritical);
  link.thread.Resume();
  return 1;
}

// The port behind the name, at 115200 8N1 with RTS driven by the link.
bool JvsLink::OpenPort(const char* portName) {
  LinkState& link = Link();
  if (link.port) return false;
  link.port = platform::OpenSerialPort(portName);
  return link.port != nullptr;
}

int JvsLink::EscapeByte(uint8_t value, uint8_t* out) { return EscapeJvsByte(value, out); }

void JvsLink::Close() {
  LinkState& link = Link();
  link.StopThread();
  link.port.reset();
  SetStatus(kJvsLinkNotOpen);
  link.open.store(false);
}

int32_t JvsLink::GetStatus() {
  LinkState& link = Link();
  if (!link.open.load()) return kJvsLinkNotOpen;
  platform::ScopedLock hold(link.lock);
  return link.status;
}

int JvsLink::RequestExchange() {
  LinkState& link = Link();
  platform::ScopedLock hold(link.lock);
  if (link.status != kJvsLinkIdle) return 0;
  link.status = kJvsLinkRequested;
  return 1;
}

int JvsLink::GetNodeCount() {
  int count = Link().nodeCount.load() - 1;
  return count > 0 ? count : 0;
}

JvsNodeInfo* JvsLink::GetNodeInfo(int index) {
  if (index < 0 || index >= kJvsMaxNodes) return nullptr;
  return &Link().nodes[index];
}

int JvsLink::QueueCommand(int index, const uint8_t* bytes, int length) {
  JvsCommandQueue& queue = Link().queues[QueueIndex(index)];
  if (bytes == nullptr) {
    queue.Clear();
    return 1;
  }
  return queue.Append(bytes, length) ? 1 : 0;
}

const uint8_t* JvsLink::GetCommand(int index, int k) { return Link().queues[QueueIndex(index)].Command(k); }

int JvsLink::SendStartupCommands(int value) {
  const uint8_t setup[3] = {0x05, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  const uint8_t start[1] = {0x04};
  const uint8_t* commands[2] = {setup, start};
  const int lengths[2] = {3, 1};
  if (!WaitIdle()) return 0;
  for (int i = 0; i < 2; ++i) {
    QueueCommand(0, nullptr, 0);
    QueueCommand(0, commands[i], lengths[i]);
    RequestExchange();
    if (!WaitIdle()) return 0;
    platform::Sleep(Link().startupPauseMs);
  }
  return 1;
}

int JvsLink::GetSense() {
  LinkState& link = Link();
  if (!link.open.load() || !link.port) return -1;
  return link.port->GetCts();
}

void JvsLink::SetRts(bool on) {
  LinkState& link = Link();
  if (link.port) link.port->SetRts(on);
}

void JvsLink::SetReplyTimeout(uint32_t replyTimeoutMs) { Link().replyTimeoutMs = replyTimeoutMs; }

void JvsLink::SetTiming(uint32_t resetWaitMs, uint32_t startupPauseMs, uint32_t replyTimeoutMs) {
  Link().resetWaitMs = resetWaitMs;
  Link().startupPauseMs = startupPauseMs;
  Link().replyTimeoutMs = replyTimeoutMs;
}

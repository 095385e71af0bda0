// The JVS link's readers of what the boards answer, and what the game builds from it: the bus
// start-up through the JVS manager on a serial line whose replies come from the input (the
// link's reply reader with its retries, the identification, revisions and feature lists of
// every node), the devices the features call for, a few polls whose replies go to them, and the
// pad source's switch layout and switch words from the features and switch bytes.
//
// Input: byte 0 chooses how many nodes take an address (1 to 3); then one record per frame the
// link sends: a byte n and n bytes. With bit 7 of n clear the n bytes (n & 0x7F of them) are the
// data of a reply frame to the host, escaped and summed as a board would; with it set they go on
// the line as they are. A frame after the input's end gets no reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "arcade/jvs/JvsFrame.h"
#include "arcade/jvs/JvsLink.h"
#include "arcade/jvs/JvsManager.h"
#include "input/JvsPadSource.h"
#include "platform/system/SerialPort.h"
#include "platform/system/Thread.h"

namespace {

// The serial line of one input: each frame written arms the next reply record.
class ScriptedLine : public platform::SerialPort {
 public:
  ScriptedLine(const uint8_t* data, size_t size, int senseLowCalls)
      : input_(data, data + size), senseLowCalls_(senseLowCalls) {}

  int Read(uint8_t* buffer, int capacity, uint32_t) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (pending_.empty()) return 0;
    const int count = static_cast<int>(pending_.size()) < capacity ? static_cast<int>(pending_.size()) : capacity;
    for (int i = 0; i < count; ++i) buffer[i] = pending_[i];
    pending_.erase(pending_.begin(), pending_.begin() + count);
    return count;
  }
  bool Write(const uint8_t*, int) override {
    std::lock_guard<std::mutex> hold(lock_);
    pending_.clear();
    if (at_ >= input_.size()) return true;
    const uint8_t head = input_[at_++];
    size_t length = head & 0x7F;
    if (length > input_.size() - at_) length = input_.size() - at_;
    const uint8_t* bytes = input_.data() + at_;
    at_ += length;
    if ((head & 0x80) != 0) {
      pending_.assign(bytes, bytes + length);
      return true;
    }
    uint8_t frame[kJvsMaxEncodedFrame];
    const int framed = EncodeJvsFrame(kJvsHostNode, bytes, static_cast<int>(length), frame);
    pending_.assign(frame, frame + framed);
    return true;
  }
  bool SetRts(bool) override { return true; }
  // Low (a node without an address) for the first calls, then high.
  int GetCts() override {
    std::lock_guard<std::mutex> hold(lock_);
    return senseCalls_++ < senseLowCalls_ ? 0 : 1;
  }

 private:
  std::mutex lock_;
  std::vector<uint8_t> input_;
  size_t at_ = 0;
  std::vector<uint8_t> pending_;
  int senseLowCalls_;
  int senseCalls_ = 0;
};

ScriptedLine* g_line = nullptr;

std::unique_ptr<platform::SerialPort> Provide(const char*, void*) {
  return std::unique_ptr<platform::SerialPort>(g_line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  static const bool ready = [] {
    JvsLink::SetTiming(0, 0, 0);
    platform::SetSerialPortProvider(Provide, nullptr);
    return true;
  }();
  (void)ready;
  // The reset looks at the sense line once and the start-up once more; then one look per
  // address given, low while more nodes wait.
  const int nodes = 1 + data[0] % 3;
  g_line = new ScriptedLine(data + 1, size - 1, 2 + nodes - 1);

  if (JvsManager::Initialize() == kOk) {
    JvsPadSource pads;
    uint16_t players = 0;
    uint16_t bytesPerPlayer = 0;
    pads.GetLayout(&players, &bytesPerPlayer);
    for (int poll = 0; poll < 3; ++poll) {
      JvsManager::Poll();
      for (int wait = 0; wait < 1000 && JvsLink::GetStatus() > kJvsLinkIdle; ++wait) {
        platform::Sleep(0);
      }
      uint8_t system = 0;
      uint32_t words[4];
      pads.Read(&system, words);
    }
    for (int node = 0; node <= JvsLink::GetNodeCount(); ++node) {
      const JvsNodeInfo* info = JvsLink::GetNodeInfo(node);
      if (info == nullptr) continue;
      bool terminated = false;
      for (char c : info->identification) terminated = terminated || c == '\0';
      if (!terminated) std::abort();
      for (int code = 0; code < kJvsFeatureSlots; ++code) {
        if (info->features[code].code != 0 && info->features[code].code != code) std::abort();
      }
    }
  }
  JvsManager::Shutdown();  // closes the link, which deletes the line
  g_line = nullptr;
  return 0;
}

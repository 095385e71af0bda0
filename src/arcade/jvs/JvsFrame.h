#pragma once
// JVS packet framing, shared by the host link and the simulated I/O board.
// A frame is: sync 0xE0, node, length n (data bytes + 1), n - 1 data bytes, checksum (node +
// length + data, mod 256). Every byte after the sync that equals 0xE0 or 0xD0 travels as 0xD0
// followed by the byte minus 1; the checksum covers the unescaped values.
#include <cstdint>

constexpr uint8_t kJvsSync = 0xE0;
constexpr uint8_t kJvsEscape = 0xD0;
constexpr uint8_t kJvsBroadcast = 0xFF;
constexpr uint8_t kJvsHostNode = 0x00;
constexpr int kJvsMaxFrameData = 253;      // data bytes a host frame may carry
constexpr int kJvsMaxEncodedFrame = 2 + 2 * (1 + 254 + 1);  // sync and node, then escaped rest
constexpr int kJvsReplyCapacity = 258;     // receive buffer: the largest length allows 254 data

// Writes the escaped form of value into out (one or two bytes) and returns the count.
int EscapeJvsByte(uint8_t value, uint8_t* out);

// Encodes a frame into out (kJvsMaxEncodedFrame bytes) and returns its length, or 0 when the data
// do not fit one frame (more than 254 bytes).
int EncodeJvsFrame(uint8_t node, const uint8_t* data, int dataLength, uint8_t* out);

// Byte-fed receiver of frames. Feed returns what the byte completed. Frames for nodes that the
// filter does not accept are skipped until the next sync.
class JvsFrameReceiver {
 public:
  enum class Event { kNone, kFrame, kBadFrame };
  static constexpr int kAnyNode = -1;

  explicit JvsFrameReceiver(int acceptedNode = kAnyNode) : acceptedNode_(acceptedNode) {}

  void Reset();
  Event Feed(uint8_t byte);

  // Valid after kFrame: the node byte, the data bytes and their count.
  uint8_t GetNode() const { return node_; }
  const uint8_t* GetData() const { return data_; }
  int GetDataLength() const { return received_; }

 private:
  enum class Stage { kIdle, kNode, kLength, kData, kChecksum, kSkip };

  Event Take(uint8_t value);

  int acceptedNode_;
  Stage stage_ = Stage::kIdle;
  bool escape_ = false;
  uint8_t node_ = 0;
  int expected_ = 0;
  int received_ = 0;
  uint8_t sum_ = 0;
  uint8_t data_[kJvsReplyCapacity] = {};
};

#pragma once
// One socket of a LAN connection with its send and receive batches. A batch is a run of packets
// (a 2-byte header of channel and length, then the payload) of at most 1460 bytes: one stream
// send or one datagram.
#include <cstdint>

#include "net/lan/LanChannel.h"
#include "net/lan/LanStallKeepAlive.h"
#include "platform/system/Socket.h"

constexpr int32_t kLanBatchSize = 1460;
constexpr int32_t kLanMaxPayload = 2046;
constexpr int32_t kLanPacketHeader = 2;

// Packet header word: bits 0-4 channel, bits 5-15 payload length.
constexpr uint16_t MakeLanPacketHeader(int32_t channel, int32_t length) {
  return static_cast<uint16_t>((length << 5) | (channel & 0x1F));
}

// A packet taken from a receive batch; data points into the batch.
struct LanPacket {
  int32_t channel;
  int32_t length;
  const uint8_t* data;
};

// Results of a packet read.
enum class LanNextPacket : int32_t { kPacket = 0, kEmpty = 1, kBroken = 2 };

class LanSocket {
 public:
  LanSocket() = default;
  virtual ~LanSocket() { Close(); }
  LanSocket(const LanSocket&) = delete;
  LanSocket& operator=(const LanSocket&) = delete;

  // A fresh non-blocking socket; 0 when it cannot be made.
  virtual int32_t Open() = 0;
  // Closes the handle, clears the open flag, empties both batches and zeroes the counters.
  void Close();

  // Appends a packet; when it does not fit, the batch is sent first. 0 queued, 3 no room.
  int32_t Queue(int32_t channel, const uint8_t* payload, int32_t length);
  // Sends the batch: the bytes sent (a short send keeps the unsent tail), 0 on would-block
  // (also while the rest of a keep-alive the stall watcher began cannot go first), -1 on an
  // error (the open flag is cleared).
  int32_t SendBatch();
  int32_t HasBatch() const { return sendUsed_ > 0; }
  int32_t SendUsed() const { return sendUsed_; }
  // One datagram holding exactly one packet, to address:port.
  int32_t SendDatagram(int32_t channel, const uint8_t* payload, int32_t length, uint32_t address,
                       uint16_t port);

  platform::SocketHandle GetHandle() const { return handle_; }
  int32_t IsOpen() const { return open_; }
  int32_t HasHandle() const { return handle_ != platform::kInvalidSocket; }
  void ClearOpen() { open_ = 0; }
  // The line through which the stall keep-alive may write to this stream; its sends and its
  // close then run under the line's lock.
  void SetLine(LanStreamLine* line) { line_ = line; }
  // The stream is connected: the stall keep-alive may write to it from now on.
  void OfferToWatcher();

 protected:
  int32_t SendBatchNow();
  // A send that failed for good: the open flag is cleared; -1.
  int32_t FailSend();
  // Takes a handle that is ready for use.
  void Take(platform::SocketHandle handle);
  // The next whole packet of the receive batch.
  LanNextPacket TakePacket(LanPacket* out);

  platform::SocketHandle handle_ = platform::kInvalidSocket;
  uint8_t send_[kLanBatchSize] = {};
  int32_t sendUsed_ = 0;
  uint8_t receive_[kLanBatchSize] = {};
  int32_t readPos_ = 0;
  int32_t endPos_ = 0;
  int32_t open_ = 0;
  LanStreamLine* line_ = nullptr;
  // Traffic counters: packets, bytes, sends, receives, errors.
  uint32_t counters_[5] = {};
};

class LanUdpSocket : public LanSocket {
 public:
  int32_t Open() override;
  // The next packet of the waiting datagrams; each refill is one receive that notes the
  // sender. A packet that claims more bytes than its datagram holds drops the rest of it.
  // kBroken when a receive failed: that ends the frame's pass, and the next one reads on (a
  // datagram's error tells of that datagram, not of the socket).
  LanNextPacket NextPacket(LanPacket* out, uint32_t* sender);
};

class LanTcpSocket : public LanSocket {
 public:
  // Non-blocking stream socket with address reuse and no send delay.
  int32_t Open() override;
  // An accepted socket, given the same options.
  int32_t Adopt(platform::SocketHandle handle);
  // The next whole packet of the stream; kEmpty when more bytes must come first (kept), kBroken
  // when the stream closed or failed (the open flag is cleared).
  LanNextPacket NextPacket(LanPacket* out);
};

#pragma once
// One of the four LAN channels: the meeting point between the transport and one user of the
// network. Received packets wait in a 2000-byte ring of entries {peer id, size, payload}; sends go
// through the connection of the message's peer id with the channel's number.
#include <cstdint>

// A cabinet's IPv4 address, its bytes in transmission order read as a little-endian word.
using LanPeerId = uint32_t;
// The peer id that sends by broadcast.
constexpr LanPeerId kLanBroadcastPeer = 0xFFFFFFFFu;

enum LanTransport : int32_t { kLanTcp = 0, kLanUdp = 1 };

constexpr int32_t kLanChannelCount = 4;
constexpr int32_t kLanChannelKeepAlive = 0;
constexpr int32_t kLanChannelSession = 1;
constexpr int32_t kLanChannelSelect = 2;
constexpr int32_t kLanChannelInput = 3;

// What is handed in and out of a channel.
struct LanChannelMessage {
  LanPeerId peerId;  // the cabinet the message is for or from
  int32_t size;
  const uint8_t* data;
  int32_t transport;  // LanTransport
};

class LanChannel {
 public:
  static constexpr int32_t kRingSize = 2000;
  static constexpr int32_t kEntryHeader = 8;

  explicit LanChannel(int32_t number) : number_(number) {}
  virtual ~LanChannel() = default;

  // The connection of the message's peer id queues it (0 queued; 1 no such connection, not
  // connected or bad transport; 2 payload too long; 3 no room).
  virtual int32_t SendToPeer(const LanChannelMessage& message, int32_t flush);
  // One datagram to every cabinet on the port through the host connection (0 sent, 2 too long,
  // 3 failed).
  virtual int32_t Broadcast(const LanChannelMessage& message, uint16_t port);
  // 1 and the oldest entry (its payload stays valid until the next Push or Clear), or 0 and
  // {0, 0, null, UDP} when empty.
  virtual int32_t Receive(LanChannelMessage* out);
  virtual int32_t HasMessage() const { return read_ < end_; }
  virtual void Clear() { read_ = write_ = end_ = 0; }
  virtual int32_t GetIndex() const { return number_; }
  // Stores one entry: 1 stored (or nothing to store), 0 no room.
  virtual int32_t Push(const LanChannelMessage& message, LanPeerId peerId);

 private:
  void WriteEntry(int32_t at, const LanChannelMessage& message, LanPeerId peerId);

  int32_t number_;
  uint8_t ring_[kRingSize] = {};
  int32_t read_ = 0;
  int32_t write_ = 0;
  int32_t end_ = 0;  // where the stored data stops before a wrap
};

#include "net/lan/LanChannel.h"

#include <cstring>

#include "net/lan/LanConnection.h"
#include "net/lan/NetworkSystem.h"

int32_t LanChannel::SendToPeer(const LanChannelMessage& message, int32_t flush) {
  LanConnection* connection = NetworkSystem::Instance().FindConnection(&message.peerId);
  if (connection == nullptr) return kLanSendRefused;
  return connection->Send(number_, message, flush);
}

int32_t LanChannel::Broadcast(const LanChannelMessage& message, uint16_t port) {
  LanConnection* host = NetworkSystem::Instance().GetHost();
  if (host == nullptr) return kLanSendFailed;
  return host->SendBroadcast(number_, message, port);
}

int32_t LanChannel::Receive(LanChannelMessage* out) {
  if (read_ >= end_) {
    *out = LanChannelMessage{0, 0, nullptr, kLanUdp};
    return 0;
  }
  int32_t peer = 0;
  int32_t size = 0;
  std::memcpy(&peer, ring_ + read_, 4);
  std::memcpy(&size, ring_ + read_ + 4, 4);
  out->peerId = static_cast<LanPeerId>(peer);
  out->size = size;
  out->data = ring_ + read_ + kEntryHeader;
  read_ += kEntryHeader + size;
  if (read_ == end_) {
    if (read_ <= write_) {
      read_ = write_ = end_ = 0;  // nothing wrapped: start over
    } else {
      end_ = write_;  // go on with the entries that wrapped to the start
      read_ = 0;
    }
  }
  return 1;
}

// The keep-alive channel stores nothing: its packets only refresh the connection's receive time,
// and nobody reads it, so whatever a peer pushes there would fill its ring for good.
int32_t LanChannel::Push(const LanChannelMessage& message, LanPeerId peerId) {
  if (message.size == 0 || number_ == kLanChannelKeepAlive) return 1;
  if (message.size < 0 || message.data == nullptr) return 0;
  const int32_t need = kEntryHeader + message.size;
  if (need >= kRingSize) return 0;
  if (write_ < read_) {
    // The writer has wrapped behind the reader; one byte always stays free between them.
    if (read_ - write_ <= need) return 0;
    WriteEntry(write_, message, peerId);
    write_ += need;
    return 1;
  }
  if (write_ <= kRingSize && need < kRingSize - write_) {
    WriteEntry(write_, message, peerId);
    write_ += need;
    end_ = write_;
    return 1;
  }
  // No room at the end: wrap to the start when the reader has moved far enough.
  if (read_ <= need) return 0;
  WriteEntry(0, message, peerId);
  write_ = need;
  return 1;
}

void LanChannel::WriteEntry(int32_t at, const LanChannelMessage& message, LanPeerId peerId) {
  const int32_t peer = static_cast<int32_t>(peerId);
  std::memcpy(ring_ + at, &peer, 4);
  std::memcpy(ring_ + at + 4, &message.size, 4);
  std::memcpy(ring_ + at + kEntryHeader, message.data, static_cast<size_t>(message.size));
}

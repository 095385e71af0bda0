#include "net/lan/LanSocket.h"

#include <cstring>

namespace {

enum Counter { kPackets = 0, kBytes = 1, kSends = 2, kReceives = 3, kErrors = 4 };

}  // namespace

void LanSocket::Take(platform::SocketHandle handle) {
  Close();
  handle_ = handle;
  open_ = 1;
}

void LanSocket::OfferToWatcher() {
  if (line_ == nullptr) return;
  platform::ScopedLock hold(line_->Lock());
  line_->handle = handle_;
  line_->insidePacket = sendUsed_ > 0;  // a tail left by a short send may be inside a packet
  line_->owed = 0;
}

void LanSocket::Close() {
  if (line_ != nullptr) {
    platform::ScopedLock hold(line_->Lock());
    line_->handle = platform::kInvalidSocket;
    line_->insidePacket = false;
    line_->owed = 0;
    platform::CloseSocket(handle_);
  } else {
    platform::CloseSocket(handle_);
  }
  handle_ = platform::kInvalidSocket;
  open_ = 0;
  sendUsed_ = 0;
  readPos_ = endPos_ = 0;
  std::memset(counters_, 0, sizeof(counters_));
}

int32_t LanSocket::Queue(int32_t channel, const uint8_t* payload, int32_t length) {
  const int32_t need = kLanPacketHeader + length;
  if (sendUsed_ + need > kLanBatchSize) {
    if (SendBatch() <= 0 || sendUsed_ + need > kLanBatchSize) return 3;
  }
  const uint16_t header = MakeLanPacketHeader(channel, length);
  send_[sendUsed_] = static_cast<uint8_t>(header & 0xFF);
  send_[sendUsed_ + 1] = static_cast<uint8_t>(header >> 8);
  if (length > 0) std::memcpy(send_ + sendUsed_ + kLanPacketHeader, payload, length);
  sendUsed_ += need;
  ++counters_[kPackets];
  counters_[kBytes] += static_cast<uint32_t>(length);
  return 0;
}

int32_t LanSocket::SendBatch() {
  if (sendUsed_ == 0) return 0;
  if (line_ == nullptr) return SendBatchNow();
  platform::ScopedLock hold(line_->Lock());
  // The rest of a keep-alive the watcher began goes first; until it has, the batch waits.
  if (line_->owed > 0) {
    const int32_t owed = line_->WriteOwed();
    if (owed == platform::kSocketError) return FailSend();
    if (owed == 0) return 0;
  }
  const int32_t sent = SendBatchNow();
  // What is left after a short send may begin inside a packet: nothing may come between.
  if (sent > 0) line_->insidePacket = sendUsed_ > 0;
  return sent;
}

int32_t LanSocket::SendBatchNow() {
  const int32_t sent = platform::SendSocket(handle_, send_, sendUsed_);
  if (sent == platform::kSocketWouldBlock) return 0;
  if (sent < 0) return FailSend();
  // A stream may take only part of the batch; the rest goes with the next send.
  std::memmove(send_, send_ + sent, static_cast<size_t>(sendUsed_ - sent));
  sendUsed_ -= sent;
  ++counters_[kSends];
  return sent;
}

int32_t LanSocket::SendDatagram(int32_t channel, const uint8_t* payload, int32_t length,
                                uint32_t address, uint16_t port) {
  uint8_t* datagram = new uint8_t[kLanPacketHeader + kLanMaxPayload];
  if (datagram == nullptr) return 3;
  const uint16_t header = MakeLanPacketHeader(channel, length);
  datagram[0] = static_cast<uint8_t>(header & 0xFF);
  datagram[1] = static_cast<uint8_t>(header >> 8);
  if (length > 0) std::memcpy(datagram + kLanPacketHeader, payload, length);
  const int32_t sent =
      platform::SendSocketTo(handle_, datagram, kLanPacketHeader + length, address, port);
  delete[] datagram;
  if (sent != kLanPacketHeader + length) return 3;
  ++counters_[kSends];
  return 0;
}

int32_t LanSocket::FailSend() {
  open_ = 0;
  ++counters_[kErrors];
  return -1;
}

LanNextPacket LanSocket::TakePacket(LanPacket* out) {
  if (endPos_ - readPos_ < kLanPacketHeader) return LanNextPacket::kEmpty;
  const uint16_t header =
      static_cast<uint16_t>(receive_[readPos_] | (receive_[readPos_ + 1] << 8));
  const int32_t length = header >> 5;
  if (endPos_ - readPos_ - kLanPacketHeader < length) return LanNextPacket::kEmpty;
  out->channel = header & 0x1F;
  out->length = length;
  out->data = receive_ + readPos_ + kLanPacketHeader;
  readPos_ += kLanPacketHeader + length;
  ++counters_[kPackets];
  return LanNextPacket::kPacket;
}

int32_t LanUdpSocket::Open() {
  const platform::SocketHandle handle = platform::OpenDatagramSocket();
  if (handle == platform::kInvalidSocket) return 0;
  Take(handle);
  return 1;
}

LanNextPacket LanUdpSocket::NextPacket(LanPacket* out, uint32_t* sender) {
  for (;;) {
    const LanNextPacket next = TakePacket(out);
    if (next == LanNextPacket::kPacket) return next;
    // The rest of the datagram (nothing, or a packet it cannot hold) is dropped.
    readPos_ = endPos_ = 0;
    if (!HasHandle() || !open_) return LanNextPacket::kEmpty;
    uint16_t port = 0;
    const int32_t n = platform::ReceiveSocketFrom(handle_, receive_, kLanBatchSize, sender, &port);
    if (n == platform::kSocketWouldBlock) return LanNextPacket::kEmpty;
    if (n < 0) {
      // A datagram too long for a batch (dropped by the receive) or the report of an earlier
      // datagram that went nowhere: this pass ends, the socket stays open for the next frame.
      ++counters_[kErrors];
      return LanNextPacket::kBroken;
    }
    ++counters_[kReceives];
    endPos_ = n;
  }
}

int32_t LanTcpSocket::Open() {
  const platform::SocketHandle handle = platform::OpenStreamSocket();
  if (handle == platform::kInvalidSocket) return 0;
  platform::SetReuseAddress(handle);
  platform::SetNoDelay(handle);
  Take(handle);
  return 1;
}

int32_t LanTcpSocket::Adopt(platform::SocketHandle handle) {
  if (handle == platform::kInvalidSocket) return 0;
  platform::SetNonBlocking(handle);
  platform::SetReuseAddress(handle);
  platform::SetNoDelay(handle);
  Take(handle);
  return 1;
}

LanNextPacket LanTcpSocket::NextPacket(LanPacket* out) {
  for (;;) {
    const LanNextPacket next = TakePacket(out);
    if (next == LanNextPacket::kPacket) return next;
    // Keep the incomplete packet at the start and receive behind it.
    std::memmove(receive_, receive_ + readPos_, static_cast<size_t>(endPos_ - readPos_));
    endPos_ -= readPos_;
    readPos_ = 0;
    if (endPos_ >= kLanPacketHeader) {
      const int32_t length = (receive_[0] | (receive_[1] << 8)) >> 5;
      if (kLanPacketHeader + length > kLanBatchSize) {
        // No sender can batch such a packet: the stream is out of step.
        open_ = 0;
        return LanNextPacket::kBroken;
      }
    }
    if (!HasHandle() || !open_) return LanNextPacket::kBroken;
    const int32_t n = platform::ReceiveSocket(handle_, receive_ + endPos_, kLanBatchSize - endPos_);
    if (n == platform::kSocketWouldBlock) return LanNextPacket::kEmpty;
    if (n <= 0) {
      open_ = 0;
      ++counters_[kErrors];
      return LanNextPacket::kBroken;
    }
    ++counters_[kReceives];
    endPos_ += n;
  }
}

// What another cabinet sends first: the bytes of a stream and of datagrams, cut into packets (a
// 2-byte header of channel and payload length, then the payload) by the TCP and UDP sockets and
// routed to the channels. Each packet taken must be the one a plain reading of the bytes gives,
// must lie inside the bytes received, and must reach its channel whole, only when the channel is
// open.
//
// Input: byte 0 opens channels 1-3 (bits 0-2; channel 0 stays closed). Then records: a 2-byte
// little-endian length n (the low 11 bits) and n bytes. Every record is written to the stream
// and sent as one datagram; each socket is read out after each record. At the end the stream's
// other side closes.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/lan/LanChannelTable.h"
#include "net/lan/LanConnection.h"
#include "net/lan/LanSocket.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr LanPeerId kPeer = 0x0100007Fu;

using Bytes = std::vector<uint8_t>;

struct Packet {
  int32_t channel;
  Bytes payload;
};

// Each packet taken must point into the bytes this socket received.
template <typename Socket>
class Probe : public Socket {
 public:
  void Use(platform::SocketHandle handle) { this->Take(handle); }
  void CheckInside(const LanPacket& packet) const {
    Check(packet.data >= this->receive_ + kLanPacketHeader);
    Check(packet.length >= 0 && packet.length <= kLanBatchSize - kLanPacketHeader);
    Check(packet.data + packet.length <= this->receive_ + this->endPos_);
  }
};

// The connections' delivery of one packet to its channel.
class Router : public LanPeerConnection {
 public:
  static void Route(const LanPacket& packet, int32_t transport) { Deliver(packet, kPeer, transport); }
};

// A routed packet is found whole in its channel, alone, when the channel is open and the packet
// carries bytes; nothing else is ever stored.
void CheckRouted(const LanPacket& packet, int32_t transport) {
  Router::Route(packet, transport);
  for (int32_t number = 0; number < kLanChannelCount; ++number) {
    LanChannel* channel = LanChannelTable::Instance().GetChannel(number);
    if (channel == nullptr) continue;
    LanChannelMessage message{};
    if (number == packet.channel && packet.length > 0) {
      Check(channel->Receive(&message) == 1);
      Check(message.peerId == kPeer);  // the ring keeps no transport
      Check(message.size == packet.length);
      Check(std::memcmp(message.data, packet.data, static_cast<size_t>(packet.length)) == 0);
    }
    Check(channel->Receive(&message) == 0);
  }
}

void CheckSame(const LanPacket& taken, const Packet& expected) {
  Check(taken.channel == expected.channel);
  Check(taken.length == static_cast<int32_t>(expected.payload.size()));
  Check(expected.payload.empty() ||
        std::memcmp(taken.data, expected.payload.data(), expected.payload.size()) == 0);
}

int32_t HeaderLength(const Bytes& bytes, size_t at) { return (bytes[at] | bytes[at + 1] << 8) >> 5; }
int32_t HeaderChannel(const Bytes& bytes, size_t at) { return bytes[at] & 0x1F; }

// The stream as a reader that knows nothing of batches sees it: whole packets in order; a header
// no batch can hold puts the stream out of step.
class StreamModel {
 public:
  // The packets the bytes complete; false when the stream is out of step.
  bool Add(const uint8_t* data, size_t size, std::vector<Packet>* packets) {
    pending_.insert(pending_.end(), data, data + size);
    while (pending_.size() >= static_cast<size_t>(kLanPacketHeader)) {
      const int32_t length = HeaderLength(pending_, 0);
      if (kLanPacketHeader + length > kLanBatchSize) return false;
      if (pending_.size() < static_cast<size_t>(kLanPacketHeader + length)) break;
      packets->push_back(Packet{HeaderChannel(pending_, 0),
                                Bytes(pending_.begin() + kLanPacketHeader,
                                      pending_.begin() + kLanPacketHeader + length)});
      pending_.erase(pending_.begin(), pending_.begin() + kLanPacketHeader + length);
    }
    return true;
  }

 private:
  Bytes pending_;
};

// The packets of one datagram up to the first that claims more bytes than are left.
std::vector<Packet> DatagramPackets(const uint8_t* data, size_t size) {
  const Bytes bytes(data, data + size);
  std::vector<Packet> packets;
  size_t at = 0;
  while (size - at >= static_cast<size_t>(kLanPacketHeader)) {
    const size_t length = static_cast<size_t>(HeaderLength(bytes, at));
    if (size - at - kLanPacketHeader < length) break;
    packets.push_back(Packet{HeaderChannel(bytes, at),
                             Bytes(bytes.begin() + static_cast<ptrdiff_t>(at + kLanPacketHeader),
                                   bytes.begin() + static_cast<ptrdiff_t>(at + kLanPacketHeader + length))});
    at += kLanPacketHeader + length;
  }
  return packets;
}

class StreamSide {
 public:
  StreamSide() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
    writer_ = ends[1];
    socket_.Adopt(ends[0]);
  }
  ~StreamSide() {
    if (writer_ >= 0) close(writer_);
  }

  void Feed(const uint8_t* data, size_t size) {
    if (broken_) return;
    if (size > 0 && write(writer_, data, size) != static_cast<ssize_t>(size)) std::abort();
    std::vector<Packet> expected;
    const bool inStep = model_.Add(data, size, &expected);
    TakeAll(expected, inStep ? LanNextPacket::kEmpty : LanNextPacket::kBroken);
  }

  // The other side closes: the complete packets were all taken, the stream now reads as broken.
  void Close() {
    if (broken_) return;
    close(writer_);
    writer_ = -1;
    TakeAll({}, LanNextPacket::kBroken);
  }

 private:
  void TakeAll(const std::vector<Packet>& expected, LanNextPacket end) {
    LanPacket packet{};
    for (const Packet& want : expected) {
      Check(socket_.NextPacket(&packet) == LanNextPacket::kPacket);
      socket_.CheckInside(packet);
      CheckSame(packet, want);
      CheckRouted(packet, kLanTcp);
    }
    Check(socket_.NextPacket(&packet) == end);
    if (end == LanNextPacket::kBroken) {
      Check(socket_.IsOpen() == 0);
      broken_ = true;
    }
  }

  Probe<LanTcpSocket> socket_;
  int writer_ = -1;
  StreamModel model_;
  bool broken_ = false;
};

class DatagramSide {
 public:
  DatagramSide() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM, 0, ends) != 0) std::abort();
    writer_ = ends[1];
    platform::SetNonBlocking(ends[0]);
    socket_.Use(ends[0]);
  }
  ~DatagramSide() { close(writer_); }

  void Feed(const uint8_t* data, size_t size) {
    if (send(writer_, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    LanPacket packet{};
    uint32_t sender = 0;
    if (size > static_cast<size_t>(kLanBatchSize)) {
      // No sender batches more; the receive fails as an error that ends this pass, the datagram
      // is dropped and the socket reads on.
      Check(socket_.NextPacket(&packet, &sender) == LanNextPacket::kBroken);
      Check(socket_.IsOpen() == 1);
      Check(socket_.NextPacket(&packet, &sender) == LanNextPacket::kEmpty);
      return;
    }
    for (const Packet& want : DatagramPackets(data, size)) {
      Check(socket_.NextPacket(&packet, &sender) == LanNextPacket::kPacket);
      socket_.CheckInside(packet);
      CheckSame(packet, want);
      CheckRouted(packet, kLanUdp);
    }
    Check(socket_.NextPacket(&packet, &sender) == LanNextPacket::kEmpty);
  }

 private:
  Probe<LanUdpSocket> socket_;
  int writer_ = -1;
};

void OpenChannels(uint8_t mask) {
  static const bool created = [] {
    LanChannelTable::Instance().Create();
    return true;
  }();
  (void)created;
  LanChannelTable& table = LanChannelTable::Instance();
  for (int32_t number = 0; number < kLanChannelCount; ++number) table.CloseChannel(number);
  for (int32_t number = 1; number < kLanChannelCount; ++number) {
    if ((mask >> (number - 1)) & 1) table.OpenChannel(number);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  OpenChannels(data[0]);
  StreamSide stream;
  DatagramSide datagrams;
  size_t at = 1;
  while (size - at >= 2) {
    const size_t want = (data[at] | data[at + 1] << 8) & 0x7FF;
    at += 2;
    const size_t length = want < size - at ? want : size - at;
    // A copy of exactly the record, so that nothing reads the input beyond it.
    const Bytes record(data + at, data + at + length);
    stream.Feed(record.data(), record.size());
    datagrams.Feed(record.data(), record.size());
    at += length;
  }
  stream.Close();
  return 0;
}

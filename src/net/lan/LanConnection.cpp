/*
 * Runs the LAN's connections through the states free, connecting, connected, closing, closed and
 * back to free. Update moves a connection at most one step per call after its Receive work. The
 * host connection owns the bound UDP socket, the listening TCP socket and an optional broadcast
 * socket. It delivers datagrams from inside the LAN and hands each accepted stream to
 * NetworkSystem::ConnectPeer. A peer connection connects to one cabinet, queues sends per
 * transport and sends batches on Flush. Its fault switch can refuse or hold small packets.
 * Received packets reach the open channel through Deliver.
 */
#include "net/lan/LanConnection.h"

#include <cstdio>
#include <cstring>

#include "net/lan/LanChannelTable.h"
#include "net/lan/NetworkSystem.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/NetInterfaces.h"

namespace {

// A cabinet that cannot listen plays without its LAN; the operator is told what to change: two
// cabinets of one machine on one address, or an address the machine does not have.
void SayWhyNotListening(platform::BindResult result, uint16_t port, const char* address) {
  // snprintf truncates the text if the address makes a line longer than this buffer.
  char line[192];
  switch (result) {
    case platform::BindResult::kAddressInUse:
      std::snprintf(line, sizeof(line),
                    "LAN: port %u on %s is taken (another cabinet on this address?); give each "
                    "cabinet of one machine its own --lan-address\n",
                    static_cast<unsigned>(port), address);
      break;
    case platform::BindResult::kAddressNotLocal:
      std::snprintf(line, sizeof(line),
                    "LAN: %s is not an address of this machine; give --lan-address one of its "
                    "own addresses\n",
                    address);
      break;
    default:
      std::snprintf(line, sizeof(line), "LAN: cannot listen on port %u on %s\n",
                    static_cast<unsigned>(port), address);
      break;
  }
  platform::OutputDebugString(line);
}

}  // namespace

LanConnection::LanConnection() { Reset(); }

void LanConnection::SetName(const char* name) {
  std::memset(name_, 0, sizeof(name_));
  // Copies at most sizeof(name_) - 1 bytes, so the zero left by memset always terminates the name.
  if (name != nullptr) std::memcpy(name_, name, strnlen(name, sizeof(name_) - 1));
}

void LanConnection::Reset() {
  state_ = kLanFree;
  flushFlags_ = 0;
  peerId_ = 0;
  address_.Clear();
  std::memset(name_, 0, sizeof(name_));
  udp_.Close();
  tcp_.Close();
  // Both times start at now, so the keep-alive and time-out checks in Update count from this
  // moment.
  lastSend_ = lastReceive_ = NetworkSystem::Now();
}

void LanConnection::Close() {
  udp_.Close();
  tcp_.Close();
  // Closing is only a request; the next Update turns it into closed and notifies the listeners
  // once.
  state_ = kLanClosing;
}

void LanConnection::Flush() {}

void LanConnection::MarkConnected() {
  state_ = kLanConnected;
  tcp_.OfferToWatcher();
  // Restarting both clocks here keeps a slow connect from counting toward the time-out.
  lastSend_ = lastReceive_ = NetworkSystem::Now();
  NetworkSystem::Instance().NotifyConnected(this);
}

void LanConnection::Deliver(const LanPacket& packet, LanPeerId peer, int32_t transport) {
  LanChannel* channel = LanChannelTable::Instance().GetChannel(packet.channel);
  if (channel == nullptr) return;
  // Push's result is ignored, so a packet that finds the ring full is lost.
  channel->Push(LanChannelMessage{peer, packet.length, packet.data, transport}, peer);
}

// The common step is chosen by the state before the receive work, so a connection moves by at
// most one step per update and the listeners hear of a loss exactly once.
void LanConnection::Update() {
  const int32_t state = state_;
  Receive();
  const double now = NetworkSystem::Now();
  switch (state) {
    case kLanConnected:
      // lastSend_ also moves when Flush sends bytes, so a keep-alive goes out only after this long
      // with no traffic sent.
      if (now - lastSend_ > kLanKeepAliveSeconds) {
        SendKeepAlive();
        lastSend_ = now;
      }
      if (now - lastReceive_ > kLanTimeOutSeconds) {
        TimeOut();
        // Moving lastReceive_ forward keeps TimeOut from running again on every later update.
        lastReceive_ = now;
      }
      // A TCP socket that still has a handle but is no longer open means the stream is gone. The
      // connection starts closing, and the notice follows on the next update.
      if (state_ == kLanConnected && tcp_.HasHandle() && !tcp_.IsOpen()) state_ = kLanClosing;
      break;
    case kLanClosing:
      state_ = kLanClosed;
      NetworkSystem::Instance().NotifyDisconnected(this);
      break;
    case kLanClosed:
      // Reset returns the object to free, so the same slot can be opened again.
      Reset();
      break;
    default:
      break;
  }
}

// Host.

int32_t LanHostConnection::Open(const LanConnectParams& params) {
  // Only a free connection can open; a busy one returns 0 without touching its sockets.
  if (state_ != kLanFree) return 0;
  NetworkSystem& network = NetworkSystem::Instance();
  LanAddress local;
  // Any failure resets every socket, leaving the connection free.
  if (!udp_.Open() || !tcp_.Open() || !network.GetLocalAddress(&local)) {
    Reset();
    return 0;
  }
  address_ = local;
  platform::BindResult bound = platform::BindSocket(udp_.GetHandle(), local.address, params.udpPort);
  if (bound == platform::BindResult::kBound) {
    bound = platform::BindSocket(tcp_.GetHandle(), local.address, params.tcpPort);
  }
  // Listening fails only when another socket listens on that address and port.
  if (bound == platform::BindResult::kBound && !platform::ListenSocket(tcp_.GetHandle())) {
    bound = platform::BindResult::kAddressInUse;
  }
  if (bound != platform::BindResult::kBound) {
    SayWhyNotListening(bound, params.udpPort, local.text);
    Reset();
    return 0;
  }
  // Broadcast permission on udp_ is what SendBroadcast sends through.
  platform::SetBroadcast(udp_.GetHandle());
  // The broadcast socket is optional: reuse-address lets it bind the same UDP port. If it cannot
  // bind, it is closed and the host keeps running on udp_ alone.
  if (broadcast_.Open()) {
    platform::SetReuseAddress(broadcast_.GetHandle());
    if (platform::BindSocket(broadcast_.GetHandle(), platform::BroadcastTarget(),
                             params.udpPort) != platform::BindResult::kBound) {
      broadcast_.Close();
    }
  }
  udpPort_ = params.udpPort;
  // The host's id is the cabinet's own address.
  peerId_ = local.address;
  char host[16] = {};
  platform::GetHostName(host, sizeof(host));
  SetName(host);
  // The host needs no handshake, so it is connected at once.
  MarkConnected();
  return 1;
}

void LanHostConnection::Close() {
  broadcast_.Close();
  LanConnection::Close();
}

int32_t LanHostConnection::SendBroadcast(int32_t channel, const LanChannelMessage& message,
                                         uint16_t port) {
  if (message.size > kLanMaxPayload) return kLanTooLong;
  if (message.size < 0 || !udp_.HasHandle()) return kLanSendFailed;
  return udp_.SendDatagram(channel, message.data, message.size, platform::BroadcastTarget(), port);
}

void LanHostConnection::Receive() {
  // Nothing is received or accepted unless the host is connected.
  if (state_ != kLanConnected) return;
  ReceiveDatagrams(udp_);
  ReceiveDatagrams(broadcast_);
  AcceptOne();
}

void LanHostConnection::ReceiveDatagrams(LanUdpSocket& socket) {
  NetworkSystem& network = NetworkSystem::Instance();
  LanPacket packet{};
  uint32_t sender = 0;
  while (socket.NextPacket(&packet, &sender) == LanNextPacket::kPacket) {
    // Datagrams from outside the LAN, or for a closed channel, are dropped before the sender is
    // looked up.
    if (!network.IsInsideLan(sender)) continue;
    if (LanChannelTable::Instance().GetChannel(packet.channel) == nullptr) continue;
    LanConnection* from = network.FindConnection(&sender);
    // A sender with no connection is delivered under peer id 0. A known sender's receive time is
    // refreshed, so its UDP traffic also holds off the time-out of its connection.
    Deliver(packet, from != nullptr ? *from->GetId() : 0, kLanUdp);
    if (from != nullptr) from->SetLastReceive(NetworkSystem::Now());
  }
}

// Accepts at most one incoming stream per update.
void LanHostConnection::AcceptOne() {
  uint32_t address = 0;
  uint16_t port = 0;
  const platform::SocketHandle accepted = platform::AcceptSocket(tcp_.GetHandle(), &address, &port);
  if (accepted == platform::kInvalidSocket) return;
  NetworkSystem& network = NetworkSystem::Instance();
  // Mode 1 adopts the accepted socket; the TCP port is not used in that mode.
  LanConnectParams params{1, accepted, LanAddress{}, udpPort_, 0};
  // The socket is closed here only when it is refused; otherwise the new peer connection owns it.
  if (!network.IsInsideLan(address) || network.ConnectPeer(params) == nullptr) {
    platform::CloseSocket(accepted);
  }
}

// Peer.

int32_t LanPeerConnection::Open(const LanConnectParams& params) {
  // A connection that is not free returns its current state unchanged.
  if (state_ != kLanFree) return state_;
  LanAddress local;
  NetworkSystem::Instance().GetLocalAddress(&local);
  uint32_t remote = params.address.address;
  if (params.mode == 1) {
    uint16_t port = 0;
    tcp_.Adopt(params.accepted);
    // If the peer's address cannot be read, the socket is marked not open. The next Receive then
    // sees the connect as failed and closes the connection.
    if (!platform::GetPeerAddress(tcp_.GetHandle(), &remote, &port)) tcp_.ClearOpen();
  } else if (tcp_.Open()) {
    // Bound to the cabinet's own address, so that the other side sees who is calling.
    platform::BindSocket(tcp_.GetHandle(), local.address, 0);
    // Any result other than kFailed leaves completion to PollConnect in Receive.
    if (platform::ConnectSocket(tcp_.GetHandle(), remote, params.tcpPort) ==
        platform::ConnectProgress::kFailed) {
      tcp_.ClearOpen();
    }
  }
  if (udp_.Open()) {
    platform::BindSocket(udp_.GetHandle(), local.address, 0);
    // Connecting the UDP socket sends its datagrams to the same cabinet; failures here are not
    // checked.
    platform::ConnectSocket(udp_.GetHandle(), remote, params.udpPort);
  }
  address_.Set(remote);
  peerId_ = remote;
  // The state becomes connecting even when the TCP socket failed; the next Receive turns that into
  // a close.
  state_ = kLanConnecting;
  connectStart_ = NetworkSystem::Now();
  return state_;
}

void LanPeerConnection::Close() {
  heldCount_ = 0;
  LanConnection::Close();
}

void LanPeerConnection::Receive() {
  if (state_ == kLanConnecting) {
    const platform::ConnectProgress progress =
        tcp_.IsOpen() ? platform::PollConnect(tcp_.GetHandle())
                      : platform::ConnectProgress::kFailed;
    if (progress == platform::ConnectProgress::kConnected) {
      // MarkConnected notifies NetworkSystem and restarts both clocks.
      MarkConnected();
    } else if (progress == platform::ConnectProgress::kFailed ||
               NetworkSystem::Now() - connectStart_ > kLanConnectSeconds) {
      // A connect that failed or never completes frees the connection for a later try.
      Close();
    }
    // Stream packets are read only once the connection is connected.
    return;
  }
  if (state_ != kLanConnected) return;
  LanPacket packet{};
  while (tcp_.NextPacket(&packet) == LanNextPacket::kPacket) {
    // Every packet refreshes lastReceive_, which holds off the time-out in Update.
    Deliver(packet, peerId_, kLanTcp);
    lastReceive_ = NetworkSystem::Now();
  }
}

int32_t LanPeerConnection::Send(int32_t channel, const LanChannelMessage& message, int32_t flush) {
  if (state_ != kLanConnecting && state_ != kLanConnected) return kLanSendRefused;
  // Each message must name this connection's own peer id; a mismatch is refused, not rerouted.
  if (message.peerId != peerId_) return kLanSendRefused;
  if (message.transport != kLanTcp && message.transport != kLanUdp) return kLanSendRefused;
  // Length is checked before sign, so an oversized payload reports kLanTooLong.
  if (message.size > kLanMaxPayload) return kLanTooLong;
  if (message.size < 0) return kLanSendRefused;
  NetworkSystem& network = NetworkSystem::Instance();
  const LanFaultSwitch& faults = network.GetFaultSwitch();
  // Faults apply only to channels whose bit is set in channelMask; a draw below refusePercent
  // fails the send.
  if ((faults.channelMask & (1u << channel)) != 0) {
    if (network.FaultDraw() < faults.refusePercent) return kLanSendFailed;
    // When delays are enabled, packets of at most 64 bytes are held; larger ones go straight to
    // the queue.
    if (faults.maxDelayFlushes > 0 && message.size <= 64) return HoldPacket(channel, message);
  }
  return QueuePacket(channel, message, flush);
}

int32_t LanPeerConnection::QueuePacket(int32_t channel, const LanChannelMessage& message,
                                       int32_t flush) {
  // The transport was checked in Send, so it is either TCP or UDP here.
  LanSocket& socket = message.transport == kLanTcp ? static_cast<LanSocket&>(tcp_)
                                                   : static_cast<LanSocket&>(udp_);
  const int32_t result = socket.Queue(channel, message.data, message.size);
  // The flush flag is set only when the socket actually queued the packet.
  if (result == kLanQueued && flush) {
    flushFlags_ |= message.transport == kLanTcp ? kLanFlushTcp : kLanFlushUdp;
  }
  return result;
}

int32_t LanPeerConnection::HoldPacket(int32_t channel, const LanChannelMessage& message) {
  if (heldCount_ >= kHeldCapacity) return kLanSendFailed;
  HeldPacket& held = held_[heldCount_++];
  const int32_t range = NetworkSystem::Instance().GetFaultSwitch().maxDelayFlushes + 1;
  // The wait is the draw modulo maxDelayFlushes + 1: with a maximum of 2, a packet waits 0, 1 or 2
  // flushes.
  held.waits = NetworkSystem::Instance().FaultDraw() % range;
  held.channel = channel;
  held.transport = message.transport;
  held.size = message.size;
  if (message.size > 0) std::memcpy(held.data, message.data, message.size);
  return kLanQueued;
}

// Held packets whose wait is over join their batch, in the order their waits ran out.
void LanPeerConnection::ReleaseHeld() {
  // Kept packets are packed toward the front in place, so their order is preserved.
  int32_t kept = 0;
  for (int32_t i = 0; i < heldCount_; ++i) {
    HeldPacket& held = held_[i];
    // Post-decrement means a wait of 0 releases on this flush and a wait of 2 releases on the
    // third.
    if (held.waits-- > 0) {
      held_[kept++] = held;
      continue;
    }
    const LanChannelMessage message{peerId_, held.size, held.data, held.transport};
    // A release the socket cannot queue stays held with its wait at -1, so it is tried again on
    // the next flush.
    if (QueuePacket(held.channel, message, 1) != kLanQueued) held_[kept++] = held;
  }
  heldCount_ = kept;
}

void LanPeerConnection::Flush() {
  if (state_ != kLanConnected) return;
  // Held packets are released first, so the flush flags they set join this flush's batches.
  ReleaseHeld();
  const double now = NetworkSystem::Now();
  if (flushFlags_ & kLanFlushTcp) {
    // lastSend_ moves only when bytes actually went out, which postpones the next keep-alive.
    if (tcp_.SendBatch() > 0) lastSend_ = now;
    // A batch the stream took only in part stays flagged until its tail has gone.
    if (!tcp_.HasBatch() || !tcp_.IsOpen()) flushFlags_ &= ~kLanFlushTcp;
  }
  if (flushFlags_ & kLanFlushUdp) {
    if (udp_.SendBatch() > 0) lastSend_ = now;
    // The UDP batch follows the same rule: its flag stays set while a batch remains and the socket
    // is open.
    if (!udp_.HasBatch() || !udp_.IsOpen()) flushFlags_ &= ~kLanFlushUdp;
  }
}

void LanPeerConnection::SendKeepAlive() {
  LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelKeepAlive);
  if (channel == nullptr) return;
  // Sends a zero-length TCP message on channel 0 with flush set. The receiving channel stores
  // nothing, but the packet refreshes the peer's receive time.
  channel->SendToPeer(LanChannelMessage{peerId_, 0, nullptr, kLanTcp}, 1);
}

#pragma once
// A connection of the LAN transport: a UDP and a TCP socket, a state, the remote cabinet's peer
// id, address and name, and the times of the last send and receive. The host connection
// receives every cabinet's datagrams, listens for streams and sends broadcasts; a peer
// connection is a stream to one other cabinet with a datagram socket aimed at it.
#include <cstdint>

#include "net/lan/LanAddress.h"
#include "net/lan/LanChannel.h"
#include "net/lan/LanSocket.h"

enum LanConnectionState : int32_t {
  kLanFree = 0,
  kLanConnecting = 1,
  kLanConnected = 2,
  kLanClosing = 3,
  kLanClosed = 4,
};

// Results of LanConnection::Send and SendBroadcast.
constexpr int32_t kLanQueued = 0;
constexpr int32_t kLanSendRefused = 1;
constexpr int32_t kLanTooLong = 2;
constexpr int32_t kLanSendFailed = 3;

// Flush flags.
constexpr int32_t kLanFlushUdp = 1;
constexpr int32_t kLanFlushTcp = 2;

// Silence limits in seconds: a keep-alive after 2 s without sending, a close after 8 s without
// receiving, and a connect that has not completed in 5 s is given up.
constexpr double kLanKeepAliveSeconds = 2.0;
constexpr double kLanTimeOutSeconds = 8.0;
constexpr double kLanConnectSeconds = 5.0;

// A test switch that makes the transport misbehave on chosen channels: refused sends (the
// caller sees "no room" and retries), and packets held back for a random number of flushes,
// which also reorders them. Off when the channel mask is 0.
struct LanFaultSwitch {
  uint32_t channelMask = 0;
  int32_t refusePercent = 0;
  int32_t maxDelayFlushes = 0;
  uint32_t seed = 1;
};

class LanConnection {
 public:
  LanConnection();
  virtual ~LanConnection() = default;
  LanConnection(const LanConnection&) = delete;
  LanConnection& operator=(const LanConnection&) = delete;

  virtual const LanPeerId* GetId() const { return &peerId_; }
  virtual int32_t GetState() const { return state_; }
  virtual const char* GetName() const { return name_; }
  virtual const LanAddress* GetAddress() const { return &address_; }
  virtual void SetName(const char* name);
  // Receive and connection upkeep; runs once per frame from NetworkSystem::Poll.
  virtual void Update();
  // Sends the flagged batches (connected only).
  virtual void Flush();
  virtual void Close();
  // Queues one packet of the channel: kLanQueued, kLanSendRefused, kLanTooLong, kLanSendFailed.
  virtual int32_t Send(int32_t channel, const LanChannelMessage& message, int32_t flush) = 0;
  virtual void SendKeepAlive() {}
  virtual void TimeOut() {}
  virtual int32_t SendBroadcast(int32_t, const LanChannelMessage&, uint16_t) {
    return kLanSendFailed;
  }
  // The host's listen step or the peer's connect step.
  virtual int32_t Open(const LanConnectParams& params) = 0;

  // Back to state 0 with both sockets closed.
  void Reset();
  int32_t IsHost() const { return host_; }
  double GetLastReceive() const { return lastReceive_; }
  double GetLastSend() const { return lastSend_; }
  void SetLastReceive(double t) { lastReceive_ = t; }
  // The line through which the stall keep-alive writes to this connection's stream.
  void SetStreamLine(LanStreamLine* line) { tcp_.SetLine(line); }

 protected:
  // The state-specific receive work.
  virtual void Receive() = 0;
  // Delivers a packet to its channel when that channel is open.
  static void Deliver(const LanPacket& packet, LanPeerId peer, int32_t transport);
  void MarkConnected();

  LanUdpSocket udp_;
  LanTcpSocket tcp_;
  int32_t state_ = kLanFree;
  int32_t flushFlags_ = 0;
  LanPeerId peerId_ = 0;
  LanAddress address_;
  char name_[16] = {};
  double lastSend_ = 0.0;
  double lastReceive_ = 0.0;
  int32_t host_ = 0;
};

class LanHostConnection : public LanConnection {
 public:
  LanHostConnection() { host_ = 1; }
  int32_t Send(int32_t, const LanChannelMessage&, int32_t) override { return 1; }
  int32_t SendBroadcast(int32_t channel, const LanChannelMessage& message, uint16_t port) override;
  // Binds the datagram socket and the listener to the local address and opens the broadcast
  // receiver; 0 when there is no local address or a socket cannot be bound.
  int32_t Open(const LanConnectParams& params) override;
  void Close() override;
  uint16_t GetUdpPort() const { return udpPort_; }

 protected:
  void Receive() override;

 private:
  void ReceiveDatagrams(LanUdpSocket& socket);
  void AcceptOne();

  // Broadcasts reach only sockets bound to the broadcast address, so the host has one more.
  LanUdpSocket broadcast_;
  uint16_t udpPort_ = 0;
};

class LanPeerConnection : public LanConnection {
 public:
  int32_t Send(int32_t channel, const LanChannelMessage& message, int32_t flush) override;
  void SendKeepAlive() override;
  void TimeOut() override { Close(); }
  int32_t Open(const LanConnectParams& params) override;
  void Flush() override;
  void Close() override;

 protected:
  void Receive() override;

 private:
  struct HeldPacket {
    int32_t waits;
    int32_t channel;
    int32_t transport;
    int32_t size;
    uint8_t data[64];
  };
  static constexpr int32_t kHeldCapacity = 64;

  int32_t QueuePacket(int32_t channel, const LanChannelMessage& message, int32_t flush);
  int32_t HoldPacket(int32_t channel, const LanChannelMessage& message);
  void ReleaseHeld();

  double connectStart_ = 0.0;
  HeldPacket held_[kHeldCapacity] = {};
  int32_t heldCount_ = 0;
};

#pragma once
// The LAN transport: one host connection and seven peer connections, the listeners told of
// connections coming and going, the local address and the link state of its interface. Driven
// on the main thread twice per frame: Poll before the scenes (receive and upkeep) and Update
// after them (send).
#include <cstdint>

#include "core/Random.h"
#include "core/Result.h"
#include "net/lan/LanAddress.h"
#include "net/lan/LanConnection.h"
#include "net/lan/LanStallKeepAlive.h"

class LanConnectionListener {
 public:
  virtual ~LanConnectionListener() = default;
  virtual void OnConnected(LanConnection* connection) = 0;
  virtual void OnDisconnected(LanConnection* connection) = 0;
  virtual const char* GetName() const = 0;
};

constexpr int32_t kLanPeerCount = 7;
constexpr int32_t kLanConnectionCount = kLanPeerCount + 1;
constexpr int32_t kLanMaxListeners = 16;

// Link states.
enum LanLinkState : int32_t { kLanLinkIdle = 0, kLanLinkPeers = 1, kLanLinkDown = 2 };

class NetworkSystem {
 public:
  static NetworkSystem& Instance();

  NetworkSystem();
  virtual ~NetworkSystem();
  NetworkSystem(const NetworkSystem&) = delete;
  NetworkSystem& operator=(const NetworkSystem&) = delete;

  // 0 (also when started already), or kErrFailure when the network stack cannot start.
  virtual Result Start();
  virtual void Stop();
  // Mode 0: the existing connection of that address, else a free peer that starts connecting;
  // mode 1 adopts an accepted socket. Null when not started, none is free, or the address lies
  // outside the LAN.
  virtual LanConnection* ConnectPeer(const LanConnectParams& params);
  virtual void DisconnectPeer(LanPeerId peerId);
  virtual void DisconnectAll();
  // 0 not started or no peer connected, 1 a peer connected, 2 link down.
  virtual int32_t GetLinkState() const;
  virtual int32_t IsIdle() const;
  // Opens the host on the two ports; returns the host (null when not started).
  virtual LanConnection* OpenListener(uint16_t udpPort, uint16_t tcpPort);
  virtual LanConnection* GetHost() const { return started_ ? connections_[0] : nullptr; }
  virtual LanConnection* FindConnection(const LanPeerId* peerId) const;
  virtual int32_t IsConnected(const LanPeerId* peerId) const {
    return FindConnection(peerId) != nullptr;
  }
  // 1 and the local address, or 0 when the machine has none yet.
  virtual int32_t GetLocalAddress(LanAddress* out);
  virtual void UseLoopback();
  virtual int32_t AddListener(LanConnectionListener* listener);
  virtual void RemoveListener(LanConnectionListener* listener);
  virtual int32_t GetListenerCount() const { return listenerCount_; }
  virtual void Poll();
  virtual void CloseAll();
  virtual void Update();
  // 0 the host, 1..7 the peers; null above.
  virtual LanConnection* GetConnection(int32_t index) const;

  // The link test of Poll on its own; the answer is the link-up flag.
  int32_t IsLinkUp();
  int32_t IsStarted() const { return started_; }
  void NotifyConnected(LanConnection* connection);
  void NotifyDisconnected(LanConnection* connection);
  // 1 when the address lies in the subnet of the local address; only such cabinets are heard
  // and connected to.
  int32_t IsInsideLan(uint32_t address) const;

  // Seconds of the performance counter; the transport's clock for keep-alive and time-outs.
  static double Now();

  void SetFaultSwitch(const LanFaultSwitch& faults);
  const LanFaultSwitch& GetFaultSwitch() const { return faults_; }
  // A draw of the fault switch's generator, 0..99.
  int32_t FaultDraw() { return static_cast<int32_t>((faultRandom_.NextUInt() >> 8) % 100); }

  // The watcher that keeps the streams alive while the main thread stalls. A test sets its clock
  // while the transport is stopped, moves that clock itself and may take the watcher's looks by
  // hand, so that what the watcher writes never depends on when its thread runs.
  LanStallKeepAlive& StallKeepAlive() { return keepAlive_; }

 private:
  void StoreLocalAddress(uint32_t address);

  LanConnection* connections_[kLanConnectionCount] = {};
  LanConnectionListener* listeners_[kLanMaxListeners] = {};
  int32_t listenerCount_ = 0;
  int32_t started_ = 0;
  int32_t linkUp_ = 0;
  LanAddress localAddress_;
  uint32_t subnetMask_ = 0;
  uint32_t interfaceIndex_ = 0;
  LanFaultSwitch faults_;
  LanStallKeepAlive keepAlive_;
  Random faultRandom_{1};
};

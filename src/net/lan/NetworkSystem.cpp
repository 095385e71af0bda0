/*
 * Keeps the LAN transport as one process-wide object with eight connection slots: slot 0 is the
 * host that listens, slots 1 to 7 are peers. Start brings up the platform network stack, the
 * channel table, the connections and the keep-alive watcher, and Stop takes them down in reverse
 * order. Between the two, Poll runs the heartbeat, the link test and each connection's Update, and
 * Update flushes what the connections queued. The cached local address and subnet mask decide
 * which peers ConnectPeer accepts, and listeners registered here are told when connections come
 * and go.
 */
#include "net/lan/NetworkSystem.h"

#include "net/lan/LanChannelTable.h"
#include "platform/system/Clock.h"
#include "platform/system/NetInterfaces.h"
#include "platform/system/ProgramEnding.h"

namespace {

constexpr uint32_t kLoopbackAddress = 0x0100007Fu;  // 127.0.0.1 in network order

}  // namespace

// The channel table is made first, so that it outlives the transport at program exit.
NetworkSystem::NetworkSystem() { LanChannelTable::Instance(); }

// A function-local static, so the object is built on first use and destroyed at program exit.
NetworkSystem& NetworkSystem::Instance() {
  static NetworkSystem system;
  return system;
}

uint16_t LanPort() { return platform::LanProtocolPort(kLanPort); }

// Counter ticks divided by ticks per second; for example, 30,000,000 ticks at 10,000,000 per
// second is 3.0 seconds.
double NetworkSystem::Now() {
  return static_cast<double>(platform::QueryPerformanceCounter()) /
         static_cast<double>(platform::QueryPerformanceFrequency());
}

Result NetworkSystem::Start() {
  // A second Start returns kOk without making the connections again.
  if (started_) return kOk;
  if (!platform::StartNetworking()) return kErrFailure;
  LanChannelTable::Instance().Create();
  listenerCount_ = 0;
  connections_[0] = new LanHostConnection();
  // Only peers get a keep-alive line, peer i taking line i; the host in slot 0 has none.
  for (int32_t i = 1; i < kLanConnectionCount; ++i) {
    connections_[i] = new LanPeerConnection();
    connections_[i]->SetStreamLine(keepAlive_.Line(i));
  }
  keepAlive_.Start();
  started_ = 1;
  linkUp_ = 1;
  // Clearing the address makes the next GetLocalAddress ask the platform and set the mask and
  // interface.
  localAddress_.Set(0);
  subnetMask_ = 0;
  // Until the local address is known the first interface is watched; afterwards the one that
  // carries the address.
  interfaceIndex_ = platform::FirstInterfaceIndex();
  return kOk;
}

// The keep-alive watcher stops with its own destructor, mid-run exit or not.
NetworkSystem::~NetworkSystem() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Stop();
}

void NetworkSystem::Stop() {
  if (!started_) return;
  // The watcher is stopped before the connections it handed stream lines to are deleted.
  keepAlive_.Stop();
  for (LanConnection*& connection : connections_) {
    delete connection;
    connection = nullptr;
  }
  listenerCount_ = 0;
  LanChannelTable::Instance().CloseChannel(kLanChannelKeepAlive);
  LanChannelTable::Instance().Destroy();
  platform::StopNetworking();
  started_ = 0;
}

LanConnection* NetworkSystem::ConnectPeer(const LanConnectParams& params) {
  if (!started_) return nullptr;
  // In mode 0 an open connection to the same address is reused, and a new one is refused for the
  // machine's own address or an address outside its subnet; other modes skip these checks.
  if (params.mode == 0) {
    const LanPeerId id = params.address.address;
    for (int32_t i = 1; i < kLanConnectionCount; ++i) {
      if (connections_[i] != nullptr && *connections_[i]->GetId() == id &&
          connections_[i]->GetState() != kLanFree) {
        return connections_[i];
      }
    }
    if (!IsInsideLan(id) || id == localAddress_.address) return nullptr;
  }
  // The first free peer slot is taken; slot 0 is never handed out here.
  for (int32_t i = 1; i < kLanConnectionCount; ++i) {
    LanConnection* connection = connections_[i];
    if (connection == nullptr || connection->GetState() != kLanFree) continue;
    connection->Open(params);
    return connection;
  }
  return nullptr;
}

void NetworkSystem::DisconnectPeer(LanPeerId peerId) {
  if (LanConnection* connection = FindConnection(&peerId)) connection->Close();
}

void NetworkSystem::DisconnectAll() {
  if (!started_) return;
  for (int32_t i = 1; i < kLanConnectionCount; ++i) {
    if (connections_[i] != nullptr) connections_[i]->Close();
  }
}

// A down link outranks connected peers, so the answer is 2 even while peers still show as
// connected.
int32_t NetworkSystem::GetLinkState() const {
  if (!started_) return kLanLinkIdle;
  if (!linkUp_) return kLanLinkDown;
  for (int32_t i = 1; i < kLanConnectionCount; ++i) {
    if (connections_[i] != nullptr && connections_[i]->GetState() == kLanConnected) {
      return kLanLinkPeers;
    }
  }
  return kLanLinkIdle;
}

int32_t NetworkSystem::IsIdle() const {
  if (!started_ || !linkUp_) return 1;
  for (int32_t i = 1; i < kLanConnectionCount; ++i) {
    if (connections_[i] != nullptr && connections_[i]->GetState() != kLanFree) return 0;
  }
  return 1;
}

// The host always uses slot 0, in mode 0 with no socket and the cached local address.
LanConnection* NetworkSystem::OpenListener(uint16_t udpPort, uint16_t tcpPort) {
  if (!started_) return nullptr;
  LanConnectParams params{0, platform::kInvalidSocket, localAddress_, udpPort, tcpPort};
  connections_[0]->Open(params);
  return connections_[0];
}

// Unlike ConnectPeer, this also searches slot 0 and ignores state, so it can return a free
// connection whose id still matches.
LanConnection* NetworkSystem::FindConnection(const LanPeerId* peerId) const {
  if (!started_ || peerId == nullptr) return nullptr;
  for (LanConnection* connection : connections_) {
    if (connection != nullptr && *connection->GetId() == *peerId) return connection;
  }
  return nullptr;
}

int32_t NetworkSystem::GetLocalAddress(LanAddress* out) {
  // A zero or all-ones address counts as unknown and sends the call to the platform lookup.
  if (localAddress_.address != 0 && localAddress_.address != 0xFFFFFFFFu) {
    *out = localAddress_;
    return 1;
  }
  uint32_t address = 0;
  if (!platform::FindLocalAddress(&address)) return 0;
  StoreLocalAddress(address);
  *out = localAddress_;
  return 1;
}

void NetworkSystem::UseLoopback() { StoreLocalAddress(kLoopbackAddress); }

void NetworkSystem::StoreLocalAddress(uint32_t address) {
  localAddress_.Set(address);
  subnetMask_ = platform::FindSubnetMask(address);
  // An interface index of 0 means none was found, so the previously watched interface is kept.
  if (const uint32_t index = platform::FindInterfaceIndex(address)) interfaceIndex_ = index;
}

int32_t NetworkSystem::IsInsideLan(uint32_t address) const {
  const uint32_t local = localAddress_.address;
  if (local == 0 || local == 0xFFFFFFFFu || address == 0 || address == 0xFFFFFFFFu) return 0;
  return (address & subnetMask_) == (local & subnetMask_);
}

int32_t NetworkSystem::AddListener(LanConnectionListener* listener) {
  if (!started_) return 0;
  // Adding a listener that is already registered returns 1 without making a second entry.
  for (int32_t i = 0; i < listenerCount_; ++i) {
    if (listeners_[i] == listener) return 1;
  }
  if (listenerCount_ >= kLanMaxListeners) return 0;
  listeners_[listenerCount_++] = listener;
  return 1;
}

void NetworkSystem::RemoveListener(LanConnectionListener* listener) {
  if (!started_) return;
  // Compacts in place, dropping every copy of the listener and keeping the others in order.
  int32_t kept = 0;
  for (int32_t i = 0; i < listenerCount_; ++i) {
    if (listeners_[i] != listener) listeners_[kept++] = listeners_[i];
  }
  listenerCount_ = kept;
}

void NetworkSystem::NotifyConnected(LanConnection* connection) {
  for (int32_t i = 0; i < listenerCount_; ++i) listeners_[i]->OnConnected(connection);
}

void NetworkSystem::NotifyDisconnected(LanConnection* connection) {
  for (int32_t i = 0; i < listenerCount_; ++i) listeners_[i]->OnDisconnected(connection);
}

int32_t NetworkSystem::IsLinkUp() {
  linkUp_ = platform::IsInterfaceUp(interfaceIndex_);
  return linkUp_;
}

void NetworkSystem::Poll() {
  if (!started_) return;
  keepAlive_.Beat();
  // The link flag is refreshed each poll, so GetLinkState and IsIdle report the state from the
  // last Poll.
  IsLinkUp();
  for (LanConnection* connection : connections_) {
    if (connection != nullptr) connection->Update();
  }
}

void NetworkSystem::CloseAll() {
  if (!started_) return;
  for (LanConnection* connection : connections_) {
    if (connection != nullptr) connection->Close();
  }
  // Besides closing every connection, every channel of the table is closed, the keep-alive one
  // included.
  for (int32_t i = 0; i < kLanChannelCount; ++i) LanChannelTable::Instance().CloseChannel(i);
}

void NetworkSystem::Update() {
  if (!started_) return;
  for (LanConnection* connection : connections_) {
    if (connection != nullptr) connection->Flush();
  }
}

LanConnection* NetworkSystem::GetConnection(int32_t index) const {
  if (index < 0 || index >= kLanConnectionCount) return nullptr;
  return connections_[index];
}

void NetworkSystem::SetFaultSwitch(const LanFaultSwitch& faults) {
  faults_ = faults;
  // Reseeding restarts FaultDraw's sequence, so the same seed gives the same draws.
  faultRandom_.SetSeed(faults.seed);
}

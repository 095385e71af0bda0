#include "arcade/jvs/JvsManager.h"

#include <atomic>

#include "arcade/jvs/JvsCardReaderDevice.h"
#include "arcade/jvs/JvsConfigDevice.h"
#include "arcade/jvs/JvsLink.h"
#include "arcade/jvs/JvsSwitchCoinDevice.h"
#include "platform/system/Thread.h"

namespace {

constexpr int kStartupValue = 1000;

float SixtiethOfASecond() { return 1.0f / 60.0f; }

bool IsCoinCode(Result code) {
  return code == kJvsErrCoinJam || code == kJvsErrCoinCounter || code == kJvsErrCoinBusy;
}

struct ManagerState {
  JvsSwitchCoinDevice* switchCoin[kJvsMaxDevicesPerKind] = {};
  int32_t switchCoinCount = 0;
  JvsCardReaderDevice* cardReaders[kJvsMaxDevicesPerKind] = {};
  int32_t cardReaderCount = 0;
  const JvsNodeInfo* nodeRecords[kJvsMaxNodes] = {};
  // Read by the exchange thread as it hands each reply to its device, while the main thread may
  // still be registering devices (the start-up commands' replies arrive meanwhile).
  std::atomic<JvsDevice*> devices[kJvsMaxNodes] = {};
  // Written by the main thread and, for reply faults, by the exchange thread.
  std::atomic<int32_t> statusCode{0};
  JvsManager::FrameTimeSource frameTime = SixtiethOfASecond;
};

ManagerState& Manager() {
  static ManagerState state;
  return state;
}

void ClearTables() {
  ManagerState& manager = Manager();
  for (int i = 0; i < kJvsMaxNodes; ++i) {
    manager.nodeRecords[i] = nullptr;
    manager.devices[i].store(nullptr, std::memory_order_release);
  }
}

// Waits until the link is idle or has failed; the link status.
int32_t WaitForLink() {
  for (;;) {
    int32_t status = JvsLink::GetStatus();
    if (status == kJvsLinkIdle || status < 0) return status;
    platform::Sleep(1);
  }
}

Result LinkFailureCode(int32_t linkStatus) { return ResultCode(0x80020000u + static_cast<uint32_t>(-linkStatus)); }

// Creates the device a node's features call for; false when it cannot be registered.
bool CreateDevice(int node) {
  ManagerState& manager = Manager();
  const JvsNodeInfo* record = manager.nodeRecords[node];
  JvsDevice* device = nullptr;
  if (record != nullptr && record->HasFeature(kJvsFeatureSwitchInput) && record->HasFeature(kJvsFeatureCoinInput)) {
    JvsSwitchCoinDevice* board = new JvsSwitchCoinDevice();
    if (board != nullptr && manager.switchCoinCount < kJvsMaxDevicesPerKind) {
      manager.switchCoin[manager.switchCoinCount++] = board;
    }
    device = board;
  } else if (record != nullptr && record->HasFeature(kJvsFeatureGeneralInput) &&
             record->HasFeature(kJvsFeatureGeneralOutput)) {
    JvsCardReaderDevice* reader = new JvsCardReaderDevice();
    if (reader != nullptr && manager.cardReaderCount < kJvsMaxDevicesPerKind) {
      manager.cardReaders[manager.cardReaderCount++] = reader;
    }
    device = reader;
  } else if (node == 0) {
    device = new JvsConfigDevice();
  } else {
    return true;
  }
  if (device == nullptr) return false;
  if (device->Attach(node) != 0) {
    delete device;
    return false;
  }
  return true;
}

}  // namespace

Result JvsManager::Initialize() {
  ManagerState& manager = Manager();
  ClearTables();
  if (JvsLink::Open("COM2", OnReport) == 0) {
    SetStatusCode(kJvsErrOpen);
  } else {
    int32_t linkStatus = WaitForLink();
    if (linkStatus < 0) {
      SetStatusCode(LinkFailureCode(linkStatus));
      return GetStatusCode();
    }
    SetStatusCode(kOk);
    ClearTables();
    for (int i = 0; i <= JvsLink::GetNodeCount(); ++i) manager.nodeRecords[i] = JvsLink::GetNodeInfo(i);
    if (JvsLink::SendStartupCommands(kStartupValue) == 0) {
      SetStatusCode(kJvsErrOpen);
      return kJvsErrOpen;
    }
  }

  manager.switchCoinCount = 0;
  manager.cardReaderCount = 0;
  for (int node = kJvsMaxNodes - 1; node >= 0; --node) {
    if (!CreateDevice(node)) {
      Shutdown();
      return kJvsErrRegister;
    }
  }
  for (int round = 0; round < 2; ++round) {
    WaitForLink();
    Poll();
  }
  return kOk;
}

// The link is closed before the devices go: its thread may still be handing them replies.
void JvsManager::Shutdown() {
  ManagerState& manager = Manager();
  JvsLink::Close();
  manager.switchCoinCount = 0;
  manager.cardReaderCount = 0;
  for (std::atomic<JvsDevice*>& device : manager.devices) delete device.exchange(nullptr);
  SetStatusCode(kOk);
  ClearTables();
  for (int i = 0; i < kJvsMaxDevicesPerKind; ++i) {
    manager.switchCoin[i] = nullptr;
    manager.cardReaders[i] = nullptr;
  }
}

Result JvsManager::Poll() {
  ManagerState& manager = Manager();
  const int32_t linkStatus = JvsLink::GetStatus();
  if (linkStatus == kJvsLinkIdle) {
    // The coin boards work their slots' condition out again in this loop, so a coin code of
    // the last poll must not stop it before the board that set it is reached (a reader on a
    // higher node would keep a cleared jam for ever).
    if (IsCoinCode(GetStatusCode())) SetStatusCode(kOk);
    // A fault ends the device loop; the devices after it send nothing in this exchange.
    bool faulted = false;
    for (int node = JvsLink::GetNodeCount(); node >= 0; --node) {
      JvsDevice* device = manager.devices[node].load(std::memory_order_acquire);
      if (device == nullptr) continue;
      if (faulted) {
        device->DropQueuedCommands();
        continue;
      }
      device->QueueCommands();
      faulted = GetStatusCode() != kOk;
    }
    JvsLink::RequestExchange();
    return GetStatusCode();
  }
  if (linkStatus < 0 && linkStatus >= -4) SetStatusCode(LinkFailureCode(linkStatus));
  return GetStatusCode();
}

int JvsManager::IsTestPressed() {
  ManagerState& manager = Manager();
  for (int i = 0; i < manager.switchCoinCount; ++i) {
    if ((manager.switchCoin[i]->GetSwitchBytes()[0] & JvsSwitchCoinDevice::kTestSwitch) != 0) return 1;
  }
  return 0;
}

int JvsManager::OnReport(int node, const uint8_t* command, const uint8_t* reply, int remaining) {
  ManagerState& manager = Manager();
  for (int index = JvsLink::GetNodeCount(); index >= 0; --index) {
    JvsDevice* device = manager.devices[index].load(std::memory_order_acquire);
    if (device == nullptr) continue;
    int used = device->OnReply(node, command, reply, remaining);
    if (used > 0) return used;
  }
  return -1;
}

JvsDevice* JvsManager::GetNodeDevice(int node) {
  if (node < 0 || node >= kJvsMaxNodes) return nullptr;
  return Manager().devices[node].load(std::memory_order_acquire);
}

const JvsNodeInfo* JvsManager::GetNodeRecord(int node) {
  return (node >= 0 && node < kJvsMaxNodes) ? Manager().nodeRecords[node] : nullptr;
}

int JvsManager::GetSwitchCoinDeviceCount() { return Manager().switchCoinCount; }

JvsSwitchCoinDevice* JvsManager::GetSwitchCoinDevice(int index) {
  ManagerState& manager = Manager();
  return (index >= 0 && index < manager.switchCoinCount) ? manager.switchCoin[index] : nullptr;
}

int JvsManager::GetCardReaderCount() { return Manager().cardReaderCount; }

JvsCardReaderDevice* JvsManager::GetCardReader(int index) {
  ManagerState& manager = Manager();
  return (index >= 0 && index < manager.cardReaderCount) ? manager.cardReaders[index] : nullptr;
}

uint8_t JvsManager::GetConfigurationByte() {
  JvsConfigDevice* config = dynamic_cast<JvsConfigDevice*>(GetNodeDevice(0));
  return config != nullptr ? config->GetConfigurationByte() : 0;
}

Result JvsManager::GetStatusCode() { return Manager().statusCode.load(std::memory_order_acquire); }

void JvsManager::SetStatusCode(Result code) { Manager().statusCode.store(code, std::memory_order_release); }

bool JvsManager::RegisterDevice(int node, JvsDevice* device) {
  ManagerState& manager = Manager();
  if (node < 0 || node >= kJvsMaxNodes) return false;
  if (manager.devices[node].load(std::memory_order_acquire) != nullptr) return false;
  manager.devices[node].store(device, std::memory_order_release);
  return true;
}

void JvsManager::SetNodeRecord(int node, const JvsNodeInfo* record) {
  if (node >= 0 && node < kJvsMaxNodes) Manager().nodeRecords[node] = record;
}

void JvsManager::SetFrameTimeSource(FrameTimeSource source) {
  Manager().frameTime = source != nullptr ? source : SixtiethOfASecond;
}

float JvsManager::GetFrameTime() { return Manager().frameTime(); }

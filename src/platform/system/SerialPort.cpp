/*
 * A tty named in the launcher settings wins; otherwise the installed provider opens the port. A
 * mutex covers the provider and its context, so installing one cannot race with opening a port.
 */
#include "platform/system/SerialPort.h"

#include <mutex>

#include "platform/system/LaunchSettings.h"

namespace platform {

namespace {

std::mutex providerLock;
SerialPortProvider installedProvider = nullptr;
void* providerContext = nullptr;

}  // namespace

std::unique_ptr<SerialPort> OpenSerialPort(const char* portName) {
  const std::string& device = Settings().jvsDevice;
  // The configured tty path skips both the lock and the provider.
  if (!device.empty()) return OpenTtySerialPort(device, Settings().jvsSense);
  std::lock_guard<std::mutex> lock(providerLock);
  if (installedProvider == nullptr) return nullptr;
  // The provider runs with the lock held, so SetSerialPortProvider waits until it has returned.
  return installedProvider(portName, providerContext);
}

void SetSerialPortProvider(SerialPortProvider provider, void* context) {
  std::lock_guard<std::mutex> lock(providerLock);
  installedProvider = provider;
  providerContext = context;
}

}  // namespace platform

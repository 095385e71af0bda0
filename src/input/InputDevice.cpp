/*
 * Keeps the registered devices in a doubly linked list threaded through the devices themselves,
 * with file-level head and tail pointers. Initialization creates the input system before it
 * enables and registers the pad and then the keyboard, so each update pass handles pads first.
 * Shutdown disables and unlinks devices from the tail backwards, and only then releases the input
 * system.
 */
#include "input/InputDevice.h"

#include "input/DirectInputManager.h"
#include "input/KeyboardDevice.h"
#include "input/PadDevice.h"

namespace {

InputDevice* head = nullptr;
InputDevice* tail = nullptr;

}  // namespace

void RegisterInputDevice(InputDevice* device) {
  // The linked flag turns a second registration into a no-op, so a device is never in the list
  // twice.
  if (device == nullptr || device->linked_) return;
  device->previous_ = tail;
  device->next_ = nullptr;
  if (tail != nullptr) tail->next_ = device;
  if (head == nullptr) head = device;
  tail = device;
  device->linked_ = true;
}

void UnregisterInputDevice(InputDevice* device) {
  if (device == nullptr || !device->linked_) return;
  if (device->previous_ != nullptr) device->previous_->next_ = device->next_;
  if (device->next_ != nullptr) device->next_->previous_ = device->previous_;
  if (head == device) head = device->next_;
  if (tail == device) tail = device->previous_;
  device->previous_ = nullptr;
  device->next_ = nullptr;
  device->linked_ = false;
}

void UpdateInputDevices() {
  for (InputDevice* device = head; device != nullptr; device = device->next_) device->Update();
}

Result InitializeInputDevices(platform::WindowHandle window) {
  if (DirectInputManager::Instance().Create(window) != kOk) return kErrFailure;
  PadDevice::Instance().Enable();
  RegisterInputDevice(&PadDevice::Instance());
  KeyboardDevice::Instance().Enable();
  RegisterInputDevice(&KeyboardDevice::Instance());
  return kOk;
}

void ShutdownInputDevices() {
  // Each unregister moves the tail back one, so the loop ends when the list is empty.
  while (tail != nullptr) {
    InputDevice* device = tail;
    device->Disable();
    UnregisterInputDevice(device);
  }
  DirectInputManager::Instance().Release();
}

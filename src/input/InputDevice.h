#pragma once
// The input devices of the game (the cabinet's pads through the JVS bus and the PC keyboards)
// share one update list; the idle step updates every registered device once per pass, in the
// order they were registered.
#include <cstdint>

#include "core/Result.h"
#include "platform/video/Window.h"

class InputDevice {
 public:
  InputDevice() = default;
  virtual ~InputDevice() = default;
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  // 0, or a failure code.
  virtual Result Enable() = 0;
  virtual void Disable() = 0;
  virtual void Update() = 0;
  // 0 pads, 1 keyboards.
  virtual int GetKind() const = 0;

  bool IsLinked() const { return linked_; }

 private:
  friend void RegisterInputDevice(InputDevice* device);
  friend void UnregisterInputDevice(InputDevice* device);
  friend void UpdateInputDevices();
  friend void ShutdownInputDevices();

  InputDevice* previous_ = nullptr;
  InputDevice* next_ = nullptr;
  bool linked_ = false;
};

// Creates the input system and enables and registers the pad and keyboard devices; 0, or
// 0x80000000 (no device enabled) when the input system cannot be created.
Result InitializeInputDevices(platform::WindowHandle window);
// Disables and unlinks every device, from the last registered backwards; releases the input system.
void ShutdownInputDevices();
// Appends a device that is not yet linked to the update list.
void RegisterInputDevice(InputDevice* device);
void UnregisterInputDevice(InputDevice* device);
// Updates every registered device in list order.
void UpdateInputDevices();

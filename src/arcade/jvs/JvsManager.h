#pragma once
// The game's side of the JVS bus: opens the link, creates one device per node from its feature
// list, lets every device queue its commands each frame and offers the replies back to them.
// Cabinet faults found on the bus become the status codes the error screen shows.
#include <cstdint>

#include "arcade/jvs/JvsNodeInfo.h"
#include "core/Result.h"

class JvsDevice;
class JvsSwitchCoinDevice;
class JvsCardReaderDevice;

constexpr Result kJvsErrOpen = ResultCode(0x80020001u);          // port, link or start-up failed
constexpr Result kJvsErrTooManyNodes = ResultCode(0x80020002u);
constexpr Result kJvsErrCommunication = ResultCode(0x80020003u);
constexpr Result kJvsErrQueueFull = ResultCode(0x80020004u);
constexpr Result kJvsErrReport = ResultCode(0x80020005u);        // a command's report was not 1
constexpr Result kJvsErrCoinJam = ResultCode(0x80020101u);
constexpr Result kJvsErrCoinCounter = ResultCode(0x80020102u);   // counter disconnected
constexpr Result kJvsErrCoinBusy = ResultCode(0x80020103u);
constexpr Result kJvsErrRegister = ResultCode(0x80000000u);      // a device could not be registered

constexpr int kJvsMaxDevicesPerKind = 4;

class JvsManager {
 public:
  // Opens the bus on "COM2" and creates the devices; 0, or a status code.
  static Result Initialize();
  static void Shutdown();
  // Per-frame bus service on the main thread: the status code (0 when the bus is well).
  static Result Poll();
  // 1 while the TEST switch of any switch-and-coin board is pressed.
  static int IsTestPressed();
  static int IsTestSwitchOn() { return IsTestPressed(); }
  // The link's report callback: offers a reply to the devices from the highest node down.
  static int OnReport(int node, const uint8_t* command, const uint8_t* reply, int remaining);

  static JvsDevice* GetNodeDevice(int node);
  static const JvsNodeInfo* GetNodeRecord(int node);
  static int GetSwitchCoinDeviceCount();
  static JvsSwitchCoinDevice* GetSwitchCoinDevice(int index);
  static int GetCardReaderCount();
  static JvsCardReaderDevice* GetCardReader(int index);
  // The I/O configuration byte of node 0 (bit 0: wide display), 0 without the device.
  static uint8_t GetConfigurationByte();

  static Result GetStatusCode();
  // Written by the main thread and by the exchange thread (replies).
  static void SetStatusCode(Result code);
  // Registers a device in the table: false when the index is out of range or taken.
  static bool RegisterDevice(int node, JvsDevice* device);
  // Start-up fills the node records from the link; tests may set them to drive devices alone.
  static void SetNodeRecord(int node, const JvsNodeInfo* record);

  // Seconds of the last frame, which the card reader's request timer adds up; 1/60 s until the
  // application installs its clock.
  using FrameTimeSource = float (*)();
  static void SetFrameTimeSource(FrameTimeSource source);
  static float GetFrameTime();
};

#pragma once
// Lets other processes find a window by its class name and ask it to come to the front: a Unix
// domain socket in the run directory named after the class, listened to by the window's owner.
#include <cstdint>
#include <string>

namespace platform {

// The name of the class's socket file in the run directory.
std::string WindowBeaconFileName(const char16_t* className);

class WindowBeacon {
 public:
  WindowBeacon() = default;
  ~WindowBeacon();
  WindowBeacon(const WindowBeacon&) = delete;
  WindowBeacon& operator=(const WindowBeacon&) = delete;

  // Starts listening for the class. Returns false when the socket cannot be made or a live
  // window of another process already answers for the class.
  bool Open(const char16_t* className);
  void Close();
  bool IsOpen() const { return listener_ >= 0; }
  // Takes pending connections without blocking; returns how many asked to raise the window.
  int TakeRaiseRequests();

 private:
  static constexpr int kMaxPending = 4;
  void AcceptPending();
  bool ReadPending(int index, int* raises);

  int listener_ = -1;
  int pending_[kMaxPending] = {-1, -1, -1, -1};
  int pendingPolls_[kMaxPending] = {};
  char path_[108] = {};
};

// True when a window of the class answers in another process.
bool RemoteWindowExists(const char16_t* className);
// Asks that window to come to the front; false when no one answers.
bool RaiseRemoteWindow(const char16_t* className);

}  // namespace platform

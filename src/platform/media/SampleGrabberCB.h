#pragma once
// The callback a movie player hands its decoded pictures to, shaped after the media framework's
// sample-grabber callback: an interface query, reference counting the owner may ignore, and two
// delivery forms of which the player uses the buffer form (callback mode 1).
#include <cstdint>

#include "core/Result.h"

namespace platform {

struct InterfaceId {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

constexpr bool SameInterface(const InterfaceId& a, const InterfaceId& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.data4[i] != b.data4[i]) return false;
  }
  return true;
}

constexpr InterfaceId kIidUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr InterfaceId kIidSampleGrabberCB = {0x0579154A, 0x2B53, 0x4994,
                                             {0xB0, 0xD0, 0xE7, 0x73, 0x14, 0x8E, 0xFF, 0x85}};

constexpr Result kMediaErrNoInterface = ResultCode(0x80004002u);
constexpr Result kMediaErrNotImplemented = ResultCode(0x80004001u);
constexpr Result kMediaErrInvalidArgument = ResultCode(0x80070057u);

// Callback modes of MoviePlayer::SetCallback.
constexpr int32_t kGrabberSampleMode = 0;
constexpr int32_t kGrabberBufferMode = 1;

class SampleGrabberCB {
 public:
  virtual Result QueryInterface(const InterfaceId& id, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual Result SampleCB(double time, void* sample) = 0;
  // One picture: `length` bytes of 32-bit BGRX pixels, rows bottom-up and packed. Runs on the
  // player's decoder thread.
  virtual Result BufferCB(double time, const uint8_t* buffer, int32_t length) = 0;

 protected:
  ~SampleGrabberCB() = default;
};

}  // namespace platform

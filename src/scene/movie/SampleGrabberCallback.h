#pragma once
// Receives the decoded pictures of a movie on the player's decoder thread and keeps the newest
// one for the scene that shows it. The picture is copied into the staging frame that is not the
// current one, which then becomes current; the scene's render task, on the main thread, copies
// the current staging frame into its frame texture (the device belongs to the main thread) and
// draws that texture. Two frame textures alternate as the two staging frames do.
//
// The object is not reference counted: AddRef and Release answer fixed numbers and the owning
// scene deletes it after the player has stopped.
#include <atomic>
#include <cstdint>

#include "core/Result.h"
#include "platform/media/SampleGrabberCB.h"
#include "platform/system/CriticalSection.h"
#include "platform/video/Device.h"

class SampleGrabberCallback final : public platform::SampleGrabberCB {
 public:
  SampleGrabberCallback() = default;
  ~SampleGrabberCallback();
  SampleGrabberCallback(const SampleGrabberCallback&) = delete;
  SampleGrabberCallback& operator=(const SampleGrabberCallback&) = delete;

  // The two frame textures (not owned) and their level-0 sizes; staging frames of the movie's
  // picture size are made for them. False when memory runs out (the callback then takes no
  // picture).
  bool SetTextures(platform::ObjectId texture0, platform::ObjectId texture1, uint32_t textureWidth,
                   uint32_t textureHeight, uint32_t frameWidth, uint32_t frameHeight);

  Result QueryInterface(const platform::InterfaceId& id, void** object) override;
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 2; }
  Result SampleCB(double time, void* sample) override;
  // Copies at most one picture's bytes (frame width x height x 4) of the buffer; a longer buffer
  // is cut, a shorter one fills what it has. 0x80004005 without staging frames.
  Result BufferCB(double time, const uint8_t* buffer, int32_t length) override;

  // The frame filled last (0 or 1).
  int32_t GetCurrentIndex() const { return current_.load(std::memory_order_acquire); }
  // Main thread: a current frame not yet in its texture is copied there, row by row within the
  // texture's size and locked pitch. 0 when the texture is up to date, else the lock's failure.
  Result UploadCurrent(platform::Device* device);

 private:
  platform::ObjectId textures_[2] = {};
  uint32_t textureWidth_ = 0;
  uint32_t textureHeight_ = 0;
  uint32_t frameWidth_ = 0;
  uint32_t frameHeight_ = 0;
  uint8_t* frames_[2] = {};
  bool fresh_[2] = {};
  platform::CriticalSection lock_;  // staging frames and their fresh flags
  std::atomic<int32_t> current_{0};
};

/*
 * Double-buffers movie pictures between the decoder thread and the main thread. SetTextures must
 * run first, because it sizes the two staging frames and pairs them with the two textures. Each
 * BufferCB call fills the frame that is not current and then publishes its index. UploadCurrent
 * reads that index and copies the frame into the matching texture only when the frame's fresh flag
 * says it has not been uploaded yet. The lock guards the staging frames and their fresh flags,
 * while the current index is an atomic read outside it.
 */
#include "scene/movie/SampleGrabberCallback.h"

#include <cstring>
#include <new>

#include "platform/media/MediaReader.h"

SampleGrabberCallback::~SampleGrabberCallback() {
  // delete[] on a null pointer does nothing, so this also holds when SetTextures failed or was
  // never called.
  delete[] frames_[0];
  delete[] frames_[1];
}

bool SampleGrabberCallback::SetTextures(platform::ObjectId texture0, platform::ObjectId texture1,
                                        uint32_t textureWidth, uint32_t textureHeight,
                                        uint32_t frameWidth, uint32_t frameHeight) {
  platform::ScopedLock lock(lock_);
  textures_[0] = texture0;
  textures_[1] = texture1;
  textureWidth_ = textureWidth;
  textureHeight_ = textureHeight;
  // Four bytes per pixel, computed in size_t so it cannot wrap in 32 bits; for example, 640 x 480
  // gives 1,228,800 bytes per frame.
  const size_t bytes = static_cast<size_t>(frameWidth) * frameHeight * 4;
  for (int i = 0; i < 2; ++i) {
    delete[] frames_[i];
    frames_[i] = bytes > 0 ? new (std::nothrow) uint8_t[bytes] : nullptr;
    fresh_[i] = false;
  }
  // Either allocation failing, or a zero size, frees both frames, so the pair is all or nothing
  // and BufferCB then fails on the null frame.
  if (frames_[0] == nullptr || frames_[1] == nullptr) {
    delete[] frames_[0];
    delete[] frames_[1];
    frames_[0] = frames_[1] = nullptr;
    frameWidth_ = frameHeight_ = 0;
    return false;
  }
  // Black until the first picture: both textures get it at their first upload.
  std::memset(frames_[0], 0, bytes);
  std::memset(frames_[1], 0, bytes);
  // Both frames are marked fresh so that each texture receives the black frame when it is first
  // current.
  fresh_[0] = fresh_[1] = true;
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  return true;
}

Result SampleGrabberCallback::QueryInterface(const platform::InterfaceId& id, void** object) {
  if (platform::SameInterface(id, platform::kIidSampleGrabberCB) ||
      platform::SameInterface(id, platform::kIidUnknown)) {
    *object = this;
    return kOk;
  }
  return platform::kMediaErrNoInterface;
}

Result SampleGrabberCallback::SampleCB(double, void*) { return platform::kMediaErrNotImplemented; }

Result SampleGrabberCallback::BufferCB(double, const uint8_t* buffer, int32_t length) {
  const int32_t target = GetCurrentIndex() == 0 ? 1 : 0;
  {
    platform::ScopedLock lock(lock_);
    if (frames_[target] == nullptr) return platform::kMediaErrFail;
    const size_t capacity = static_cast<size_t>(frameWidth_) * frameHeight_ * 4;
    const size_t count = length > 0 ? static_cast<size_t>(length) : 0;
    // The copy is clamped to one frame; a negative length copies nothing. With a capacity of
    // 1,228,800 and a length of 2,000,000, only 1,228,800 bytes are copied.
    if (buffer != nullptr) std::memcpy(frames_[target], buffer, count < capacity ? count : capacity);
    fresh_[target] = true;
  }
  // The index is published after the frame is written, and the release store pairs with the
  // acquire load in GetCurrentIndex.
  current_.store(target, std::memory_order_release);
  return kOk;
}

Result SampleGrabberCallback::UploadCurrent(platform::Device* device) {
  const int32_t index = GetCurrentIndex();
  platform::ScopedLock lock(lock_);
  if (!fresh_[index] || frames_[index] == nullptr) return kOk;
  if (device == nullptr || textures_[index] == 0) return platform::kMediaErrFail;
  platform::LockedRect locked{};
  if (device->LockRect(textures_[index], 0, &locked, 0) < 0 || locked.bits == nullptr ||
      locked.pitch <= 0) {
    return platform::kMediaErrFail;
  }
  const uint32_t rows = frameHeight_ < textureHeight_ ? frameHeight_ : textureHeight_;
  // Each row is clipped to the narrower of frame and texture, then to the locked pitch. The source
  // still advances by the full frame pitch, so a 720-wide frame into a 512-wide texture copies
  // 2048 of every 2880 bytes.
  uint32_t rowBytes = (frameWidth_ < textureWidth_ ? frameWidth_ : textureWidth_) * 4;
  if (rowBytes > static_cast<uint32_t>(locked.pitch)) rowBytes = static_cast<uint32_t>(locked.pitch);
  const size_t sourcePitch = static_cast<size_t>(frameWidth_) * 4;
  uint8_t* bits = static_cast<uint8_t*>(locked.bits);
  for (uint32_t row = 0; row < rows; ++row) {
    std::memcpy(bits + static_cast<size_t>(row) * locked.pitch,
                frames_[index] + row * sourcePitch, rowBytes);
  }
  device->UnlockRect(textures_[index], 0);
  // The fresh flag is cleared only after a completed copy, so a failed lock is retried on the next
  // call.
  fresh_[index] = false;
  return kOk;
}

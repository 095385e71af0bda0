/*
 * Implements the test sound card. FakeDirectSound hands itself out as the device and owns every
 * FakeSoundBuffer it creates, recording which is primary and which are secondaries so a test can
 * inspect them. Each buffer keeps its bytes in memory and guards its state with its own mutex, so
 * the output's threads and the test can call it at once. It also logs every format set and every
 * 16-bit sample unlocked. The play cursor moves only through AdvancePlayCursor, so the test
 * decides how far the card has played between the output device's calls.
 */
#include "platform/audio/FakeDirectSound.h"

#include <cstring>

namespace platform {

FakeSoundBuffer::FakeSoundBuffer(const BufferDesc& desc, bool primary)
    : primary_(primary), flags_(desc.flags), memory_(desc.bufferBytes, 0) {
  // A buffer described without a format keeps a zeroed one until SetFormat.
  if (desc.format != nullptr) format_ = *desc.format;
}

DsResult FakeSoundBuffer::SetFormat(const WaveFormat& format) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!primary_) return kDsErrInvalidParam;
  // Every attempted format is logged, including one refused just below, so tests see the refused
  // attempt as well.
  formatsSet_.push_back(format);
  // Only formats with more than two channels can be refused; on refusal the previous format stays
  // in place.
  if (refuseMultichannel_ && format.channels > 2) return kDsErrBadFormat;
  format_ = format;
  return kDsOk;
}

DsResult FakeSoundBuffer::GetStatus(uint32_t* status) {
  std::lock_guard<std::mutex> lock(mutex_);
  *status = playing_ ? kDsbStatusPlaying : 0;
  return kDsOk;
}

DsResult FakeSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  // Example: with 4-byte blocks and the cursor at 65530 in a 65536-byte buffer, the write cursor
  // is (65530 + 64) % 65536 = 58; a zero-byte buffer reports 0.
  std::lock_guard<std::mutex> lock(mutex_);
  *play = cursor_;
  // The write cursor runs a little ahead of the play cursor, as on a card.
  const uint32_t size = static_cast<uint32_t>(memory_.size());
  *write = size > 0 ? (cursor_ + format_.blockAlign * 16u) % size : 0;
  return kDsOk;
}

DsResult FakeSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** first,
                               uint32_t* firstBytes, void** second, uint32_t* secondBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  *first = *second = nullptr;
  *firstBytes = *secondBytes = 0;
  const uint32_t size = static_cast<uint32_t>(memory_.size());
  // Injected failures come before any argument check and count down one per call, so
  // FailNextLocks(2) makes exactly the next two Lock calls fail, with all outputs already cleared.
  if (failLocks_ > 0) {
    --failLocks_;
    return kDsErrBufferLost;
  }
  // Only one lock may be outstanding at a time, and a primary buffer cannot be locked.
  if (primary_ || locked_ || offset >= size || bytes > size) return kDsErrInvalidParam;
  locked_ = true;
  *first = memory_.data() + offset;
  *firstBytes = bytes <= size - offset ? bytes : size - offset;
  // Example: size 1000, offset 900, 300 bytes gives 100 bytes at 900 and a second region of 200
  // bytes at 0.
  if (*firstBytes < bytes) {
    *second = memory_.data();
    *secondBytes = bytes - *firstBytes;
  }
  return kDsOk;
}

DsResult FakeSoundBuffer::Unlock(void* first, uint32_t firstBytes, void* second,
                                 uint32_t secondBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The pointers passed in are not compared with those Lock gave out; only the locked flag is
  // checked.
  if (!locked_) return kDsErrInvalidParam;
  locked_ = false;
  // The first region is logged before the second, as bytes / 2 samples each, so an odd trailing
  // byte is dropped; what is logged is whatever the caller wrote into the regions.
  for (auto [region, bytes] : {std::pair{first, firstBytes}, std::pair{second, secondBytes}}) {
    if (region == nullptr) continue;
    const int16_t* samples = static_cast<const int16_t*>(region);
    written_.insert(written_.end(), samples, samples + bytes / 2);
  }
  return kDsOk;
}

DsResult FakeSoundBuffer::Play(uint32_t flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Play is counted and its flags kept for tests whatever the buffer is; it does not check for a
  // primary buffer.
  playing_ = true;
  playFlags_ = flags;
  ++playCalls_;
  return kDsOk;
}

DsResult FakeSoundBuffer::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  playing_ = false;
  ++stopCalls_;
  return kDsOk;
}

DsResult FakeSoundBuffer::SetFrequency(uint32_t hertz) {
  std::lock_guard<std::mutex> lock(mutex_);
  frequency_ = hertz;
  return kDsOk;
}

void FakeSoundBuffer::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Release only marks the buffer; FakeDirectSound still owns it, so tests can inspect it
  // afterwards.
  released_ = true;
  playing_ = false;
}

void FakeSoundBuffer::AdvancePlayCursor(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!playing_ || memory_.empty()) return;
  // The cursor is frozen while stopped; the 64-bit sum avoids overflow before the modulo.
  cursor_ = static_cast<uint32_t>((cursor_ + uint64_t{bytes}) % memory_.size());
}

void FakeSoundBuffer::FailNextLocks(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces any count still pending rather than adding to it.
  failLocks_ = count;
}

bool FakeSoundBuffer::IsPlaying() {
  std::lock_guard<std::mutex> lock(mutex_);
  return playing_;
}

bool FakeSoundBuffer::IsReleased() {
  std::lock_guard<std::mutex> lock(mutex_);
  return released_;
}

uint32_t FakeSoundBuffer::GetPlayCursor() {
  std::lock_guard<std::mutex> lock(mutex_);
  return cursor_;
}

int FakeSoundBuffer::GetPlayCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return playCalls_;
}

int FakeSoundBuffer::GetStopCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopCalls_;
}

uint32_t FakeSoundBuffer::GetLastPlayFlags() {
  std::lock_guard<std::mutex> lock(mutex_);
  return playFlags_;
}

uint32_t FakeSoundBuffer::GetFrequency() {
  std::lock_guard<std::mutex> lock(mutex_);
  return frequency_;
}

std::vector<int16_t> FakeSoundBuffer::GetWritten() {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

std::vector<WaveFormat> FakeSoundBuffer::GetFormatsSet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return formatsSet_;
}

DsResult FakeDirectSound::Create(DirectSound** device) {
  *device = nullptr;
  // A refused create leaves the device null and is not counted.
  if (failCreate) return kDsErrNoDriver;
  ++created_;
  *device = this;
  return kDsOk;
}

DsResult FakeDirectSound::SetCooperativeLevel(uint32_t) {
  return failCooperativeLevel ? kDsErrGeneric : kDsOk;
}

DsResult FakeDirectSound::CreateSoundBuffer(const BufferDesc& desc, SoundBuffer** buffer) {
  *buffer = nullptr;
  const bool primary = (desc.flags & kDsbCapsPrimaryBuffer) != 0;
  // A secondary buffer needs a format and a nonzero size; a primary one is accepted regardless.
  if (!primary && (failSecondary || desc.format == nullptr || desc.bufferBytes == 0)) {
    return kDsErrInvalidParam;
  }
  buffers_.push_back(std::make_unique<FakeSoundBuffer>(desc, primary));
  FakeSoundBuffer* made = buffers_.back().get();
  if (primary) {
    // The refuse option is copied when the primary buffer is made; changing it later does not
    // affect that buffer.
    made->RefuseMultichannelFormat(refuseMultichannelPrimary);
    // A later primary buffer replaces the one GetPrimary returns, while the earlier one stays
    // owned in buffers_.
    primary_ = made;
  } else {
    secondaries_.push_back(made);
  }
  *buffer = made;
  return kDsOk;
}

// Only counts the call; the object lives on as the provider.
void FakeDirectSound::Release() { ++released_; }

FakeSoundBuffer* FakeDirectSound::GetSecondary(size_t index) const {
  return index < secondaries_.size() ? secondaries_[index] : nullptr;
}

}  // namespace platform

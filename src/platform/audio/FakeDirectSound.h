#pragma once
// A sound card for tests: buffers in memory whose play cursor moves only when the test says,
// a log of every sample written, lock failures on request, and a primary buffer that can refuse
// the six-channel format. Install with SetDirectSoundProvider.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/DirectSound.h"

namespace platform {

class FakeSoundBuffer : public SoundBuffer {
 public:
  FakeSoundBuffer(const BufferDesc& desc, bool primary);

  DsResult SetFormat(const WaveFormat& format) override;
  DsResult GetStatus(uint32_t* status) override;
  DsResult GetCurrentPosition(uint32_t* play, uint32_t* write) override;
  DsResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                void** second, uint32_t* secondBytes) override;
  DsResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override;
  DsResult Play(uint32_t flags) override;
  DsResult Stop() override;
  DsResult SetFrequency(uint32_t hertz) override;
  void Release() override;

  // Moves the play cursor on by bytes while playing (wrapping round the buffer).
  void AdvancePlayCursor(uint32_t bytes);
  void FailNextLocks(int count);
  void RefuseMultichannelFormat(bool refuse) { refuseMultichannel_ = refuse; }

  bool IsPlaying();
  bool IsReleased();
  uint32_t GetPlayCursor();
  int GetPlayCalls();
  int GetStopCalls();
  uint32_t GetLastPlayFlags();
  uint32_t GetFrequency();
  // Every 16-bit sample written through Lock and Unlock, in order.
  std::vector<int16_t> GetWritten();
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetBytes() const { return static_cast<uint32_t>(memory_.size()); }
  const WaveFormat& GetFormat() const { return format_; }
  std::vector<WaveFormat> GetFormatsSet();

 private:
  std::mutex mutex_;
  const bool primary_;
  uint32_t flags_;
  WaveFormat format_ = {};
  std::vector<WaveFormat> formatsSet_;
  std::vector<uint8_t> memory_;
  std::vector<int16_t> written_;
  bool playing_ = false;
  bool released_ = false;
  bool locked_ = false;
  bool refuseMultichannel_ = false;
  uint32_t cursor_ = 0;
  int failLocks_ = 0;
  int playCalls_ = 0;
  int stopCalls_ = 0;
  uint32_t playFlags_ = 0;
  uint32_t frequency_ = 0;
};

class FakeDirectSound : public DirectSoundProvider, public DirectSound {
 public:
  // Options for the next devices and buffers.
  bool failCreate = false;
  bool failCooperativeLevel = false;
  bool failSecondary = false;
  bool refuseMultichannelPrimary = false;

  DsResult Create(DirectSound** device) override;
  DsResult SetCooperativeLevel(uint32_t level) override;
  DsResult CreateSoundBuffer(const BufferDesc& desc, SoundBuffer** buffer) override;
  void Release() override;

  int GetCreated() const { return created_; }
  int GetReleased() const { return released_; }
  FakeSoundBuffer* GetPrimary() const { return primary_; }
  // Secondary buffers in order of creation (released ones stay listed).
  FakeSoundBuffer* GetSecondary(size_t index) const;
  size_t GetSecondaryCount() const { return secondaries_.size(); }

 private:
  std::vector<std::unique_ptr<FakeSoundBuffer>> buffers_;
  std::vector<FakeSoundBuffer*> secondaries_;
  FakeSoundBuffer* primary_ = nullptr;
  int created_ = 0;
  int released_ = 0;
};

}  // namespace platform

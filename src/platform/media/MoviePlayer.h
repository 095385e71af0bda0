#pragma once
// Plays one movie file: a decoder thread reads it (MediaReader), hands each picture to the
// installed callback when the movie clock reaches its time, and feeds the soundtrack to the
// game's sound output, where the audio kit's renderer mixes it with the voices. The clock is the
// performance counter (platform/system/Clock.h), so tests move it by hand.
//
// States follow the media framework's filter graph: stopped, paused, running. Pause from the
// stopped state cues the movie: the first picture is delivered while the clock stands at 0. Run
// starts or resumes the clock. Stop ends the playback for good (no callback runs once it has
// returned); the player plays a movie once.
//
// The position is the clock's time since Run, less the paused time, and never passes the
// duration: at the end of the movie it reads exactly the duration, whatever the decoder did, so a
// movie whose data breaks off half-way still comes to its end.
#include <atomic>
#include <cstdint>

#include "core/Result.h"
#include "platform/audio/MixSource.h"
#include "platform/media/MediaReader.h"
#include "platform/media/MediaSource.h"
#include "platform/media/SampleGrabberCB.h"
#include "platform/system/CriticalSection.h"
#include "platform/system/Event.h"
#include "platform/system/Thread.h"

namespace platform {

class MoviePlayer : public MixSource {
 public:
  enum State : int32_t { kStopped = 0, kPaused = 1, kRunning = 2 };
  // Volume in hundredths of a decibel: 0 full, -10000 silence.
  static constexpr int32_t kVolumeSilent = -10000;
  static constexpr int32_t kQueueFrames = 3;
  // Soundtrack held ahead of the output, and how far the output may fall behind the clock
  // before it skips ahead (sample frames at 48000 Hz).
  static constexpr uint32_t kAudioRingFrames = 96000;
  static constexpr uint32_t kAudioLagFrames = 4800;

  MoviePlayer() = default;
  ~MoviePlayer() override { Close(); }
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Opens the movie by its game path and decodes its first picture. kMediaErrFileNotFound for a
  // missing file, the reader's codes for data it refuses, kMediaErrUnsupportedStream when no
  // picture can be decoded; a failed open leaves the player closed.
  Result Open(const char* gamePath);
  // The same over a source the caller keeps alive until Close.
  Result OpenSource(MediaSource* source);
  // Stops the decoder thread, detaches the soundtrack and forgets the movie.
  void Close();
  bool IsOpen() const { return open_; }

  // Mode kGrabberBufferMode only; null removes the callback. Takes effect for the next picture.
  Result SetCallback(SampleGrabberCB* callback, int32_t mode);
  int32_t GetWidth() const { return reader_.GetWidth(); }
  int32_t GetHeight() const { return reader_.GetHeight(); }

  Result Run();
  Result Pause();
  Result Stop();
  Result GetState(int32_t* state) const;
  Result GetDuration(double* seconds) const;
  Result GetCurrentPosition(double* seconds) const;
  // Clamped to -10000..0.
  Result SetVolume(int32_t hundredthsOfDecibel);
  int32_t GetVolume() const { return volume_.load(std::memory_order_relaxed); }

  // The soundtrack's part of the output mix (sound output thread).
  void Mix(float* left, float* right, uint32_t frames, uint32_t rate) override;

  // Pictures handed to the callback so far (tests).
  uint32_t GetDeliveredCount() const { return delivered_.load(std::memory_order_acquire); }

 private:
  struct QueuedFrame {
    uint8_t* pixels = nullptr;
    double time = 0.0;
  };

  Result Prepare();
  static uint32_t DecoderMain(void* self);
  void Step();
  // Decodes until a picture is queued and the soundtrack is ahead, or the movie ends.
  void Fill();
  void Deliver();
  void PushAudio(const float* samples, uint32_t frames);
  double PositionLocked() const;
  double AudioAheadSeconds() const;

  FileMediaSource file_;
  MediaSource* source_ = nullptr;
  MediaReader reader_;
  bool open_ = false;

  // Decoder thread only (after Open).
  QueuedFrame queue_[kQueueFrames];
  int32_t queueHead_ = 0;
  int32_t queueCount_ = 0;
  bool ended_ = false;
  bool cued_ = false;

  // Clock and state, shared under lock_.
  mutable CriticalSection lock_;
  std::atomic<int32_t> state_{kStopped};
  bool finished_ = false;  // stopped after playing: no second run
  double base_ = 0.0;      // position when the clock last stood still
  int64_t runStart_ = 0;   // counter at the last Run

  // Delivery: held while the callback runs, so that Stop and SetCallback wait for it.
  CriticalSection deliverLock_;
  SampleGrabberCB* callback_ = nullptr;
  std::atomic<uint32_t> delivered_{0};

  // Soundtrack ring of interleaved stereo floats, under audioLock_. Indices count sample frames
  // from the start of the movie.
  mutable CriticalSection audioLock_;
  float* ring_ = nullptr;
  uint64_t ringRead_ = 0;
  uint64_t ringWrite_ = 0;
  bool audioAttached_ = false;
  std::atomic<int32_t> volume_{0};
  std::atomic<float> gain_{1.0f};

  Thread thread_;
  Event wake_{Event::Mode::kAuto, false};
  std::atomic<bool> quit_{false};
};

}  // namespace platform

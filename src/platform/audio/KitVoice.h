#pragma once
// One voice of the audio kit's software renderer: a waveform (ADX, or AHX as silence of its
// length) from a cue sheet's memory or streamed from a file, decoded with the game's ADX decoder,
// resampled to the renderer's rate and added into the left and right mix.
//
// A memory voice hands its data to the kit stream through the segment feeder (an endless loop
// segment for looping waveforms); a streamed voice is filled by the kit's update from a file
// reader into a ring of stream-buffer memory, following the same segments. The renderer's lock
// guards everything the render thread and the main thread share.
#include <cstdint>

#include "sound/AdxDecoder.h"
#include "sound/AdxHeader.h"
#include "sound/AdxStream.h"
#include "sound/AhxHeader.h"

namespace platform {

class CriFsReader;
class CriFsManager;
class CriHeap;

// The kit stream of a memory voice: a small queue of segments.
class KitSegmentQueue : public AdxSegmentQueue {
 public:
  static constexpr uint32_t kEntries = 8;
  uint32_t GetFreeEntries() const override { return kEntries - count_; }
  void Push(uint64_t offset, uint32_t size) override;
  bool IsEmpty() const override { return count_ == 0; }
  bool Front(AdxSegment* segment) const;
  void Pop();
  void Clear() { head_ = count_ = 0; }

 private:
  AdxSegment entries_[kEntries] = {};
  uint32_t head_ = 0;
  uint32_t count_ = 0;
};

class KitVoice {
 public:
  enum State : int32_t { kFree = 0, kPreparing = 1, kPlaying = 2, kEnded = 3 };

  // Starts on a waveform in memory; false when it is neither ADX nor AHX.
  bool StartMemory(CriHeap* heap, const uint8_t* data, uint32_t size, uint32_t outputRate);
  // Starts on a reader that is opening the waveform (the voice owns it from now on, and gives it
  // back to manager); ring is stream-buffer memory of ringSize bytes. The voice prepares until
  // the kit update has read its header.
  void StartStream(CriHeap* heap, CriFsManager* manager, CriFsReader* reader, uint8_t* ring,
                   uint32_t ringSize, uint32_t outputRate);
  // Main thread, renderer lock held by the caller: opens, reads the header, refills the ring.
  void UpdateStream(uint8_t* staging, uint32_t stagingSize);
  // Render thread: adds up to `frames` samples into left and right.
  void Render(float* left, float* right, uint32_t frames);
  // Frees the voice (its reader is released; the ring goes back with TakeRing).
  void Release();
  uint8_t* TakeRing();

  State GetState() const { return state_; }
  bool IsActive() const { return state_ == kPreparing || state_ == kPlaying; }
  void SetGains(float left, float right) {
    gainLeft_ = left;
    gainRight_ = right;
  }
  void SetPaused(bool paused) { paused_ = paused; }
  const AdxHeaderInfo& GetHeader() const { return header_; }

  // Bookkeeping of the renderer and the players.
  void* owner = nullptr;        // the player that started it
  const void* sheet = nullptr;  // the cue sheet whose data or archive it plays
  const char* limitGroup = nullptr;  // voice-limit group name, null for none
  uint64_t startOrder = 0;

 private:
  enum Pull { kSample, kUnderrun, kEnd };
  struct Range {
    uint64_t offset;
    uint64_t size;
  };

  bool SetUpDecoder(const uint8_t* header, uint32_t size);
  void StartResampler();
  Pull PullSample(float* out);
  Pull DecodeNextFrame();
  // The bytes of the next frame, or null (with why) when there are none yet or no more.
  const uint8_t* NextMemoryFrame(Pull* why);
  const uint8_t* NextStreamFrame(Pull* why);
  void PlanStreamRanges(uint64_t fileSize);
  bool PlanTableRanges(uint8_t* staging, uint32_t head, uint32_t stagingSize, uint64_t fileSize);
  void Fill(uint8_t* staging, uint32_t stagingSize);

  State state_ = kFree;
  bool stream_ = false;
  bool ahx_ = false;
  bool segmentTable_ = false;
  bool paused_ = false;
  float gainLeft_ = 1.0f;
  float gainRight_ = 1.0f;
  uint32_t outputRate_ = 48000;
  CriHeap* heap_ = nullptr;
  AdxHeaderInfo header_ = {};
  AdxDecoder decoder_;
  AhxDecoder ahx_decoder_;
  uint32_t frameSize_ = 0;
  uint64_t delivered_ = 0;  // samples per channel decoded so far
  float decoded_[kAdxMaxChannels][AdxDecoder::kSamplesPerBlock] = {};
  uint32_t decodedCount_ = 0;
  uint32_t decodedIndex_ = 0;
  float previous_[2] = {};
  float next_[2] = {};
  double fraction_ = 0.0;
  double step_ = 1.0;
  bool endPending_ = false;

  // Memory voices.
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  AdxMemoryStream feeder_;
  KitSegmentQueue queue_;
  uint64_t segmentAt_ = 0;  // read position inside the front segment
  bool segmentStarted_ = false;

  // Streamed voices.
  CriFsManager* manager_ = nullptr;
  CriFsReader* reader_ = nullptr;
  uint8_t* ring_ = nullptr;
  uint32_t ringSize_ = 0;
  uint32_t ringRead_ = 0;
  uint32_t ringFilled_ = 0;
  Range ranges_[AdxSegmentFeeder::kMaxSegments] = {};
  uint32_t rangeCount_ = 0;
  int32_t loopRange_ = -1;
  uint32_t range_ = 0;
  uint64_t rangeRead_ = 0;
  bool inputEnded_ = false;
  uint8_t frame_[kAdxMaxChannels * AdxDecoder::kBlockSize] = {};
};

}  // namespace platform

#pragma once
// Segment feeders: they hand the pieces of a waveform to the audio kit's stream, with an
// endless loop piece. A waveform is either plain ADX data (cut at its loop record into up to
// three segments: before, the loop, after) or a segment table: an @UTF table with one row per
// segment (a data blob whose position counts from the table block's start, and an 8-bit loop
// flag), of which at most three rows are used.
#include <cstdint>

namespace platform {
class CriHeap;
}

// The kit's stream as the feeders see it: a queue of segments.
class AdxSegmentQueue {
 public:
  virtual ~AdxSegmentQueue() = default;
  virtual uint32_t GetFreeEntries() const = 0;
  virtual void Push(uint64_t offset, uint32_t size) = 0;
  virtual bool IsEmpty() const = 0;
};

// Where a file stream's bytes come from: what has been read so far, and how much of it the
// reader has used up.
class AdxStreamSource {
 public:
  virtual ~AdxStreamSource() = default;
  virtual uint32_t Peek(const uint8_t** data) = 0;
  virtual void Consume(uint32_t bytes) = 0;
};

struct AdxSegment {
  uint64_t offset;
  uint32_t size;
};

// State shared by both feeders.
class AdxSegmentFeeder {
 public:
  enum State : int32_t { kIdle = 0, kRunning = 1, kFinished = 2 };
  static constexpr uint32_t kMaxSegments = 3;
  static constexpr uint32_t kFreeEntriesToFeed = 5;

  void SetForcedLoop(bool forced) { forcedLoop_ = forced; }
  uint32_t GetSegmentCount() const { return count_; }
  const AdxSegment& GetSegment(uint32_t index) const { return segments_[index]; }
  bool IsLooping() const { return looping_; }
  uint32_t GetLoopSegment() const { return loopSegment_; }
  int32_t GetState() const { return state_; }
  bool IsEnded() const { return ended_; }

 protected:
  // Reads a segment table from an @UTF block; the number of segments, 0 when it is none.
  uint32_t ReadTable(platform::CriHeap* heap, const uint8_t* data, uint32_t size,
                     bool forceSegmentZero);
  // Pushes up to two segments when the queue has room; marks the end once all are pushed.
  void Feed(AdxSegmentQueue& queue);

  AdxSegment segments_[kMaxSegments] = {};
  uint32_t count_ = 0;
  bool looping_ = false;
  uint32_t loopSegment_ = 0;
  uint32_t next_ = 0;
  bool forcedLoop_ = false;
  bool ended_ = false;
  int32_t state_ = kIdle;
};

// A waveform held in memory (a sound element inside a cue sheet).
class AdxMemoryStream : public AdxSegmentFeeder {
 public:
  void SetData(platform::CriHeap* heap, const uint8_t* data, uint32_t size);
  // Returns the segment count, 0 when the data is not a segment table.
  uint32_t LoadSegmentTable();
  // One step; returns the feeder state.
  int32_t Execute(AdxSegmentQueue& queue);

 private:
  void SegmentsFromHeader();

  platform::CriHeap* heap_ = nullptr;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

// A waveform read from a file: only segment tables are cut here; plain data plays as read.
class AdxFileStream : public AdxSegmentFeeder {
 public:
  // Reads the table through the source and gives its bytes back as consumed; the segment
  // count, 0 when the source does not (yet) hold a whole table.
  uint32_t LoadSegmentTable(platform::CriHeap* heap, AdxStreamSource& source);
  int32_t Execute(AdxSegmentQueue& queue);
};

/*
 * Plays one ADX or AHX waveform as a voice, either from memory or streamed through a file reader.
 * A memory voice walks the waveform's segments through feeder_ and queue_. A streamed voice starts
 * in kPreparing; UpdateStream then probes the file head, plans byte ranges, and keeps the ring
 * filled through the staging buffer. Render resamples linearly to the output rate, pulling samples
 * through PullSample and DecodeNextFrame, which decode one frame at a time. The renderer calls
 * Render and UpdateStream under its lock, because both move the ring counters.
 */
#include "platform/audio/KitVoice.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/CriFs.h"

namespace platform {

namespace {

// A looping waveform whose loop holds no whole frame would keep the segment walk going without
// producing a sample; after this many empty segments in a row the voice ends.
constexpr int kMaxEmptySegments = 16;

// Only a quick check of the first bytes and a four-byte minimum; the full header parse decides
// afterwards.
bool IsAdxSignature(const uint8_t* data, uint64_t size) {
  return size >= 4 && data[0] == 0x80 && data[1] == 0x00;
}

bool IsAhx(const uint8_t* data, uint32_t size) {
  uint32_t headerSize = 0;
  AhxHeader header;
  // Any other version falls through to the ADX path, where the header parse must accept or reject
  // it.
  return AhxParseHeader(data, size, &headerSize, &header) == 0 && header.version == 6;
}

}  // namespace

void KitSegmentQueue::Push(uint64_t offset, uint32_t size) {
  // When the queue is full the new segment is dropped silently.
  if (count_ == kEntries) return;
  // Entries form a ring of kEntries slots: a new one goes count_ places after head_, wrapping
  // round.
  entries_[(head_ + count_) % kEntries] = {offset, size};
  ++count_;
}

bool KitSegmentQueue::Front(AdxSegment* segment) const {
  if (count_ == 0) return false;
  *segment = entries_[head_];
  return true;
}

void KitSegmentQueue::Pop() {
  if (count_ == 0) return;
  head_ = (head_ + 1) % kEntries;
  --count_;
}

// ---- starting --------------------------------------------------------------------------------

bool KitVoice::SetUpDecoder(const uint8_t* header, uint32_t size) {
  // On any refusal the decoder is left untouched and the caller ends the voice.
  if (AdxParseHeaderInfo(header, size, &header_) != 0) return false;
  // Scrambled scales need keys that only the kit's own data carries: such streams are refused.
  if (header_.versionResult != 0 || header_.flags != 0) return false;
  // Only 4-bit data in standard-size blocks with one to kAdxMaxChannels channels is accepted,
  // which bounds frameSize_ and the per-channel decode buffers.
  if (header_.channels == 0 || header_.channels > kAdxMaxChannels || header_.sampleRate == 0 ||
      header_.blockSize != AdxDecoder::kBlockSize || header_.bitsPerSample != 4) {
    return false;
  }
  decoder_.Reset();
  decoder_.SetChannelCount(header_.channels);
  decoder_.SetCoefficients(header_.cutoff, header_.sampleRate);
  for (uint32_t c = 0; c < header_.channels; ++c) {
    // Each channel starts from the header's two stored history values rather than from zeros.
    decoder_.LoadHistory(c, header_.history[c][0], header_.history[c][1]);
  }
  // One frame holds one block per channel, so a stereo frame is two blocks long.
  frameSize_ = header_.channels * AdxDecoder::kBlockSize;
  return true;
}

bool KitVoice::StartMemory(CriHeap* heap, const uint8_t* data, uint32_t size, uint32_t outputRate) {
  *this = KitVoice();
  heap_ = heap;
  outputRate_ = outputRate;
  data_ = data;
  size_ = size;
  if (data == nullptr || size == 0) return false;
  if (IsAhx(data, size)) {
    if (!ahx_decoder_.Start(data, size)) return false;
    ahx_ = true;
    // AHX is played as one channel, and PullSample copies it to both sides.
    header_.channels = 1;
    header_.sampleRate = ahx_decoder_.GetSampleRate();
    header_.totalSamples = ahx_decoder_.GetTotalSamples();
  } else {
    feeder_.SetData(heap, data, size);
    const uint8_t* header = data;
    uint32_t headerSize = size;
    if (size >= 4 && std::memcmp(data, "@UTF", 4) == 0) {
      // A segment table with no segments is refused; otherwise the first segment's header sets up
      // the decoder.
      if (feeder_.LoadSegmentTable() == 0) return false;
      const AdxSegment& first = feeder_.GetSegment(0);
      header = data + first.offset;
      headerSize = first.size;
      segmentTable_ = true;
      feeder_.SetData(heap, data, size);  // the stream step reads the table again
    }
    if (!SetUpDecoder(header, headerSize)) return false;
  }
  state_ = kPlaying;
  // StartResampler ends the voice if not even one sample can be decoded, which the return value
  // reports.
  StartResampler();
  return state_ == kPlaying;
}

void KitVoice::StartStream(CriHeap* heap, CriFsManager* manager, CriFsReader* reader, uint8_t* ring,
                           uint32_t ringSize, uint32_t outputRate) {
  *this = KitVoice();
  heap_ = heap;
  outputRate_ = outputRate;
  stream_ = true;
  manager_ = manager;
  reader_ = reader;
  ring_ = ring;
  ringSize_ = ringSize;
  // Nothing is read here; the voice waits in kPreparing until an update finds the reader done.
  // Without a reader or ring it ends at once, and the next Update frees it.
  state_ = reader != nullptr && ring != nullptr ? kPreparing : kEnded;
}

void KitVoice::StartResampler() {
  // Input samples per output sample: 32000 Hz data played at 48000 Hz gives a step of about 0.667.
  step_ = static_cast<double>(header_.sampleRate) / outputRate_;
  fraction_ = 0.0;
  endPending_ = false;
  // Two samples are primed; if only one exists, endPending_ lets it play once before the voice
  // ends.
  if (PullSample(previous_) != kSample) {
    state_ = kEnded;
    return;
  }
  if (PullSample(next_) != kSample) {
    endPending_ = true;
    next_[0] = previous_[0];
    next_[1] = previous_[1];
  }
}

// ---- streams ---------------------------------------------------------------------------------

void KitVoice::PlanStreamRanges(uint64_t fileSize) {
  // The data start is clamped to the file size, so no range starts past the end.
  const uint64_t start = std::min<uint64_t>(header_.dataOffset, fileSize);
  const AdxLoop& loop = header_.loop;
  // The loop is used only when it is ordered and lies inside the data. Example: data at 36 and a
  // loop of 1000 to 5000 in an 8000-byte file give ranges {36, 964} and {1000, 4000}, so bytes
  // after the loop end are never read.
  if (header_.HasLoop() && loop.startByte >= start && loop.startByte <= loop.endByte &&
      loop.endByte <= fileSize) {
    ranges_[0] = {start, loop.startByte - start};
    ranges_[1] = {loop.startByte, loop.endByte - loop.startByte};
    rangeCount_ = 2;
    loopRange_ = 1;
  } else {
    ranges_[0] = {start, fileSize - start};
    rangeCount_ = 1;
    loopRange_ = -1;
  }
}

// A segment table at the start of the stream: its segments are the ranges to play, each one
// after the header it may carry, and the first one's header sets the decoder up.
bool KitVoice::PlanTableRanges(uint8_t* staging, uint32_t head, uint32_t stagingSize,
                               uint64_t fileSize) {
  // Presents the head already read into staging as a stream; Consume does nothing, so the table is
  // parsed in place.
  class Source : public AdxStreamSource {
   public:
    Source(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    uint32_t Peek(const uint8_t** data) override {
      *data = data_;
      return size_;
    }
    void Consume(uint32_t) override {}

   private:
    const uint8_t* data_;
    uint32_t size_;
  } source(staging, head);
  AdxFileStream table;
  const uint32_t count = table.LoadSegmentTable(heap_, source);
  if (count == 0) return false;
  segmentTable_ = true;
  rangeCount_ = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const AdxSegment& segment = table.GetSegment(i);
    // Written as size > fileSize - offset so the bounds check itself cannot overflow.
    if (segment.offset > fileSize || segment.size > fileSize - segment.offset) return false;
    ranges_[rangeCount_++] = {segment.offset, segment.size};
  }
  loopRange_ = table.IsLooping() ? static_cast<int32_t>(table.GetLoopSegment()) : -1;
  bool decoderReady = false;
  for (uint32_t i = 0; i < rangeCount_; ++i) {
    Range& range = ranges_[i];
    // Each segment's head is read into staging, overwriting the table bytes, which have already
    // been parsed.
    const uint32_t peek = static_cast<uint32_t>(std::min<uint64_t>(range.size, stagingSize));
    reader_->Seek(range.offset);
    reader_->Read(staging, peek);
    if (reader_->GetStatus() != CriFsReader::kComplete) return false;
    AdxHeaderInfo own;
    if (!IsAdxSignature(staging, peek) || AdxParseHeaderInfo(staging, peek, &own) != 0 ||
        own.dataOffset > range.size) {
      // A segment without a readable header of its own is played from its first byte.
      continue;
    }
    // Only the first segment with a header sets up the decoder; later headers only move their own
    // range's start.
    if (!decoderReady && !SetUpDecoder(staging, peek)) return false;
    decoderReady = true;
    // Example: a segment {4000, 9000} whose header has a data offset of 36 becomes {4036, 8964}.
    range.offset += own.dataOffset;
    range.size -= own.dataOffset;
  }
  return decoderReady;
}

void KitVoice::UpdateStream(uint8_t* staging, uint32_t stagingSize) {
  if (!stream_) return;
  if (state_ == kPreparing) {
    const CriFsReader::Status status = reader_->GetStatus();
    // Still opening: the next update tries again.
    if (status == CriFsReader::kBusy) return;
    if (status != CriFsReader::kComplete || !reader_->IsOpen()) {
      state_ = kEnded;
      return;
    }
    const uint64_t fileSize = reader_->GetFileSize();
    const uint32_t head = static_cast<uint32_t>(std::min<uint64_t>(fileSize, stagingSize));
    reader_->Seek(0);
    reader_->Read(staging, head);
    if (reader_->GetStatus() != CriFsReader::kComplete) {
      state_ = kEnded;
      return;
    }
    // Probe order is AHX, then segment table, then plain ADX.
    if (IsAhx(staging, head)) {
      // AHX frames are not decoded here: the stream plays as silence of its length.
      if (!ahx_decoder_.Start(staging, head)) {
        state_ = kEnded;
        return;
      }
      ahx_ = true;
      inputEnded_ = true;
      header_.channels = 1;
      header_.sampleRate = ahx_decoder_.GetSampleRate();
      header_.totalSamples = ahx_decoder_.GetTotalSamples();
    } else if (head >= 4 && std::memcmp(staging, "@UTF", 4) == 0) {
      if (!PlanTableRanges(staging, head, stagingSize, fileSize)) {
        state_ = kEnded;
        return;
      }
    } else {
      if (!SetUpDecoder(staging, head)) {
        state_ = kEnded;
        return;
      }
      PlanStreamRanges(fileSize);
    }
    state_ = kPlaying;
    // Filling before StartResampler lets the resampler's two priming pulls find frames in the
    // ring.
    Fill(staging, stagingSize);
    StartResampler();
    return;
  }
  if (state_ == kPlaying) Fill(staging, stagingSize);
}

void KitVoice::Fill(uint8_t* staging, uint32_t stagingSize) {
  int emptyRanges = 0;
  // Reads until the ring is full or the input has ended.
  while (!inputEnded_ && ringFilled_ < ringSize_) {
    if (range_ >= rangeCount_) {
      inputEnded_ = true;
      break;
    }
    const Range& range = ranges_[range_];
    const uint64_t remaining = range.size - rangeRead_;
    // A finished range advances to the next, except the loop range, which is rewound. emptyRanges
    // resets after every successful read, so only a run of empty ranges, such as a zero-length
    // loop, can stop the walk.
    if (remaining == 0) {
      if (++emptyRanges > kMaxEmptySegments) {
        inputEnded_ = true;
        break;
      }
      rangeRead_ = 0;
      if (static_cast<int32_t>(range_) != loopRange_) ++range_;
      continue;
    }
    const uint32_t free = ringSize_ - ringFilled_;
    const uint32_t count =
        static_cast<uint32_t>(std::min<uint64_t>({remaining, free, uint64_t{stagingSize}}));
    reader_->Seek(range.offset + rangeRead_);
    reader_->Read(staging, count);
    // After a failed read the input counts as ended, but frames already in the ring still play.
    if (reader_->GetStatus() != CriFsReader::kComplete) {
      inputEnded_ = true;
      break;
    }
    // Example: with an 8192-byte ring, read position 8000 and 100 bytes filled, writing starts at
    // 8100; the first copy takes at most 92 bytes and the rest go to the ring's start.
    const uint32_t writeAt = (ringRead_ + ringFilled_) % ringSize_;
    const uint32_t first = std::min(count, ringSize_ - writeAt);
    std::memcpy(ring_ + writeAt, staging, first);
    std::memcpy(ring_, staging + first, count - first);
    ringFilled_ += count;
    rangeRead_ += count;
    emptyRanges = 0;
  }
}

const uint8_t* KitVoice::NextStreamFrame(Pull* why) {
  // Less than one frame left means the end if input has finished, otherwise an underrun that
  // Render rides out.
  if (ringFilled_ < frameSize_) {
    *why = inputEnded_ ? kEnd : kUnderrun;
    return nullptr;
  }
  // Copied byte by byte so a frame that straddles the ring's end comes out contiguous.
  for (uint32_t i = 0; i < frameSize_; ++i) frame_[i] = ring_[(ringRead_ + i) % ringSize_];
  ringRead_ = (ringRead_ + frameSize_) % ringSize_;
  ringFilled_ -= frameSize_;
  return frame_;
}

// ---- memory ----------------------------------------------------------------------------------

const uint8_t* KitVoice::NextMemoryFrame(Pull* why) {
  // Up to kMaxEmptySegments + 1 segments may be passed over in one call before the voice is
  // treated as ended.
  for (int empty = 0; empty <= kMaxEmptySegments; ++empty) {
    feeder_.Execute(queue_);
    AdxSegment segment;
    if (!queue_.Front(&segment)) {
      *why = feeder_.IsEnded() ? kEnd : kUnderrun;
      return nullptr;
    }
    const uint8_t* base = data_ + segment.offset;
    if (!segmentStarted_) {
      // A segment that begins with a header of its own starts after it.
      segmentAt_ = 0;
      AdxHeaderInfo own;
      if (IsAdxSignature(base, segment.size) &&
          AdxParseHeaderInfo(base, segment.size, &own) == 0 && own.dataOffset <= segment.size) {
        // Data starts after the segment's own header when that header parses and fits inside the
        // segment.
        segmentAt_ = own.dataOffset;
      }
      segmentStarted_ = true;
    }
    // Only whole frames are returned; a shorter tail of a segment is skipped.
    if (segment.size - segmentAt_ >= frameSize_ && frameSize_ > 0) {
      const uint8_t* frame = base + segmentAt_;
      segmentAt_ += frameSize_;
      return frame;
    }
    // The segment is used up, so the next one starts with its own header check.
    queue_.Pop();
    segmentStarted_ = false;
  }
  *why = kEnd;
  return nullptr;
}

// ---- decoding and rendering ------------------------------------------------------------------

KitVoice::Pull KitVoice::DecodeNextFrame() {
  // Streams loop when a loop range was planned; AHX never loops.
  const bool looping = ahx_ ? false : (stream_ ? loopRange_ >= 0 : feeder_.IsLooping());
  // A segment table's first header counts only its own segment: such waveforms play to the end
  // of their data.
  const bool counted = !looping && !segmentTable_ && header_.totalSamples > 0;
  // A counted waveform ends once its stated sample total has been delivered, even if frames
  // remain.
  if (counted && delivered_ >= header_.totalSamples) return kEnd;
  uint32_t count = 0;
  if (ahx_) {
    // AHX decodes into channel 0 only.
    count = ahx_decoder_.Decode(0, decoded_[0], AdxDecoder::kSamplesPerBlock);
    if (count == 0) return kEnd;
  } else {
    Pull why = kEnd;
    const uint8_t* frame = stream_ ? NextStreamFrame(&why) : NextMemoryFrame(&why);
    if (frame == nullptr) return why;
    float* outputs[kAdxMaxChannels];
    for (uint32_t c = 0; c < kAdxMaxChannels; ++c) outputs[c] = decoded_[c];
    uint32_t used = 0;
    count = AdxDecoder::DecodeFrames(&decoder_, AdxDecoder::kSamplesPerBlock, frame, frameSize_,
                                     &used, header_.channels, outputs,
                                     AdxDecoder::kSamplesPerBlock);
    // A frame that decodes to zero samples ends the voice.
    if (count == 0) return kEnd;  // the end block
    // Example: a total of 1000, 990 already delivered and a decoded block of 32 samples is cut to
    // 10.
    if (counted && delivered_ + count > header_.totalSamples) {
      count = static_cast<uint32_t>(header_.totalSamples - delivered_);
    }
  }
  delivered_ += count;
  decodedCount_ = count;
  decodedIndex_ = 0;
  return kSample;
}

KitVoice::Pull KitVoice::PullSample(float* out) {
  // A new frame is decoded only after every sample of the last one has been taken.
  if (decodedIndex_ >= decodedCount_) {
    const Pull result = DecodeNextFrame();
    if (result != kSample) return result;
  }
  out[0] = decoded_[0][decodedIndex_];
  // Mono data is copied to both sides.
  out[1] = header_.channels >= 2 ? decoded_[1][decodedIndex_] : out[0];
  ++decodedIndex_;
  return kSample;
}

void KitVoice::Render(float* left, float* right, uint32_t frames) {
  // While paused or not playing, nothing is added and fraction_ does not move.
  if (state_ != kPlaying || paused_) return;
  for (uint32_t i = 0; i < frames; ++i) {
    // Linear interpolation: previous 0.2, next 0.6 and t 0.25 give 0.3 before gain.
    const float t = static_cast<float>(fraction_);
    left[i] += (previous_[0] + (next_[0] - previous_[0]) * t) * gainLeft_;
    right[i] += (previous_[1] + (next_[1] - previous_[1]) * t) * gainRight_;
    fraction_ += step_;
    // A loop, since a step above 1 can use several input samples per output sample; a step of 2
    // pulls twice.
    while (fraction_ >= 1.0) {
      // The voice ends when the position would pass the last real sample.
      if (endPending_) {
        state_ = kEnded;
        return;
      }
      fraction_ -= 1.0;
      previous_[0] = next_[0];
      previous_[1] = next_[1];
      const Pull result = PullSample(next_);
      if (result != kSample) {
        // At the end the last sample still plays once; a stream that runs dry holds its level
        // until the kit's update has read more.
        endPending_ = result == kEnd;
        next_[0] = previous_[0];
        next_[1] = previous_[1];
      }
    }
  }
}

void KitVoice::Release() {
  // Memory voices have no reader, so only streamed voices close a file here.
  if (reader_ != nullptr && manager_ != nullptr) manager_->CloseFile(reader_);
  reader_ = nullptr;
  // Only the state is reset; the other fields remain until the next Start clears them.
  state_ = kFree;
}

uint8_t* KitVoice::TakeRing() {
  // Ownership of the ring passes to the caller; StartMemory never sets a ring, and a second call
  // returns null.
  uint8_t* ring = ring_;
  ring_ = nullptr;
  return ring;
}

}  // namespace platform

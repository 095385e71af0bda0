/*
 * Both feeders work out up to three (offset, size) segments. Feed then pushes them into the kit's
 * queue step by step, and a looping stream pushes its loop segment forever. The memory stream
 * chooses its segments on its first Execute, from an @UTF table or else from the header's loop
 * record. The file stream needs LoadSegmentTable before Execute, because its Execute only feeds.
 * The state runs from idle to running to finished.
 */
#include "sound/AdxStream.h"

#include <cstring>

#include "sound/AdxHeader.h"
#include "core/ByteOrder.h"
#include "sound/UtfTable.h"

uint32_t AdxSegmentFeeder::ReadTable(platform::CriHeap* heap, const uint8_t* data, uint32_t size,
                                     bool forceSegmentZero) {
  count_ = 0;
  looping_ = false;
  UtfTable* table = UtfTable::Open(heap, data, size);
  if (table == nullptr) return 0;
  uint32_t rows = table->GetRowCount();
  if (rows > kMaxSegments) rows = kMaxSegments;
  for (uint32_t row = 0; row < rows; ++row) {
    UtfTable::Value value;
    // Column 0 must be a data blob; the first row without one ends the table.
    if (table->GetValue(row, 0, &value) == 0 || value.data == nullptr) break;
    segments_[count_] = {static_cast<uint64_t>(value.data - data), value.dataSize};
    // When several rows are flagged, the last one becomes the loop segment.
    if (table->GetU8(row, 1) == 1) {
      looping_ = true;
      loopSegment_ = count_;
    }
    ++count_;
  }
  UtfTable::Close(table);
  if (count_ > 0 && forceSegmentZero) {
    count_ = 1;
    looping_ = true;
    loopSegment_ = 0;
  }
  return count_;
}

void AdxSegmentFeeder::Feed(AdxSegmentQueue& queue) {
  if (state_ == kIdle) state_ = kRunning;
  if (state_ != kRunning) return;
  // Segments are pushed only when 5 entries are free, and at most two per call.
  if (!ended_ && queue.GetFreeEntries() >= kFreeEntriesToFeed) {
    for (int pushed = 0; pushed < 2 && next_ < count_; ++pushed) {
      queue.Push(segments_[next_].offset, segments_[next_].size);
      // The loop segment of a looping stream is pushed again and again.
      if (!(looping_ && next_ == loopSegment_)) ++next_;
    }
  }
  // While a stream loops, next_ stops at the loop segment, so the end is never marked.
  if (next_ >= count_) ended_ = true;
  if (ended_ && queue.IsEmpty()) state_ = kFinished;
}

void AdxMemoryStream::SetData(platform::CriHeap* heap, const uint8_t* data, uint32_t size) {
  *this = AdxMemoryStream();
  heap_ = heap;
  data_ = data;
  size_ = size;
}

uint32_t AdxMemoryStream::LoadSegmentTable() {
  // Forced looping without a loop row keeps only segment 0, as the loop segment.
  const uint32_t count = ReadTable(heap_, data_, size_, false);
  // Forced looping applies only when no row carries the loop flag.
  if (count > 0 && forcedLoop_ && !looping_) {
    count_ = 1;
    looping_ = true;
    loopSegment_ = 0;
  }
  return count_;
}

void AdxMemoryStream::SegmentsFromHeader() {
  AdxHeaderInfo info;
  AdxParseHeaderInfo(data_, size_, &info);
  const AdxLoop& loop = info.loop;
  // Example: start 4096, end 20480 and size 24576 give {0,4096}, {4096,16384} and {20480,4096}.
  if (info.HasLoop() && loop.startByte <= loop.endByte && loop.endByte <= size_) {
    segments_[0] = {0, loop.startByte};
    segments_[1] = {loop.startByte, loop.endByte - loop.startByte};
    segments_[2] = {loop.endByte, size_ - loop.endByte};
    count_ = 3;
    looping_ = true;
    loopSegment_ = 1;
  } else {
    segments_[0] = {0, size_};
    count_ = 1;
    looping_ = false;
  }
}

int32_t AdxMemoryStream::Execute(AdxSegmentQueue& queue) {
  if (state_ == kIdle) {
    const bool table = size_ >= 4 && std::memcmp(data_, "@UTF", 4) == 0;
    // An empty table falls back to the header.
    if (!table || LoadSegmentTable() == 0) SegmentsFromHeader();
  }
  Feed(queue);
  return state_;
}

uint32_t AdxFileStream::LoadSegmentTable(platform::CriHeap* heap, AdxStreamSource& source) {
  const uint8_t* data = nullptr;
  const uint32_t available = source.Peek(&data);
  if (available < 8 || std::memcmp(data, "@UTF", 4) != 0) return 0;
  // The size field leaves out the 8-byte tag and size. It is widened so that adding 8 cannot
  // overflow.
  const uint64_t tableSize = uint64_t{ReadBe32(data + 4)} + 8;
  // The call answers 0 until the whole table has been read, so it can be retried.
  if (tableSize > available) return 0;
  const uint32_t count = ReadTable(heap, data, static_cast<uint32_t>(tableSize), forcedLoop_);
  if (count > 0) source.Consume(static_cast<uint32_t>(tableSize));
  return count;
}

int32_t AdxFileStream::Execute(AdxSegmentQueue& queue) {
  // With no segments loaded, the first call marks the end, and the stream finishes once the queue
  // is empty.
  Feed(queue);
  return state_;
}

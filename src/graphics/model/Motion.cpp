/*
 * Checks "#EMA" motion data and binds a Motion to it. CheckMotionData walks the header, the
 * skeleton, the animation table, each animation's track list and name block, and the keys of every
 * track, all against the file size, so the binding code after it can follow offsets unchecked.
 * SetData runs that check, binds the header, then allocates one zeroed block for the output rows,
 * the sample items and the node maps. SetAnimation, SetFrame and SetInterpolation clear the
 * sampled flag only when their value really changes.
 */
#include "graphics/model/Motion.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/AsciiText.h"
#include "core/GlobalNew.h"
#include "graphics/render/BlockLayout.h"

namespace {

// Reads through memcpy because offsets in the file need not be aligned.
uint32_t LoadU32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

uint16_t LoadU16(const uint8_t* at) {
  uint16_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

int32_t RowCount(const EmaHeader& header) { return header.rows < 1 ? 1 : header.rows; }

// Bounds of one animation record: offsets inside it count from the record.
struct AnimationSpan {
  const uint8_t* record;
  uint64_t size;  // bytes from the record to the end of the file
  // Offsets and lengths are added in 64 bits, so the sum of two 32-bit file values cannot wrap
  // below size.
  bool Fits(uint64_t offset, uint64_t length) const { return offset + length <= size; }
};

// Every key's value, and the tangents its index bits point at, must lie in the value table.
bool CheckTrackValues(const AnimationSpan& span, const TrackRecord& track, uint64_t indexArray,
                      uint32_t valueTable) {
  const bool wide = track.flags & kTrackWideIndices;
  for (int32_t key = 0; key < track.keyCount; ++key) {
    uint32_t index, tangent;
    // Wide words keep a 30-bit value index and a 2-bit tangent count; narrow ones keep 14 and 2
    // bits. A narrow word 0xC005 gives index 5 and tangent 3, so values 5 to 8 are reached and
    // bytes valueTable + 32 to + 36 must fit.
    if (wide) {
      const uint32_t word = LoadU32(span.record + indexArray + 4 * key);
      index = word & 0x3FFFFFFF;
      tangent = word >> 30;
    } else {
      const uint16_t word = LoadU16(span.record + indexArray + 2 * key);
      index = word & 0x3FFF;
      tangent = word >> 14;
    }
    // The out-tangent sits `tangent` values on, the in-tangent one on.
    const uint64_t last = uint64_t{index} + tangent;
    if (!span.Fits(valueTable + 4 * last, 4)) return false;
  }
  return true;
}

bool CheckTrack(const AnimationSpan& span, uint64_t at, uint32_t valueTable, int32_t nodes,
                int32_t rows) {
  if (!span.Fits(at, sizeof(TrackRecord))) return false;
  const TrackRecord& track = *reinterpret_cast<const TrackRecord*>(span.record + at);
  // Node and component select output rows, so each must be below the node count and the row count.
  if (track.node < 0 || track.node >= nodes || track.component >= rows) return false;
  // Sampling works on the pair of keys around the frame, so a track with fewer than two keys is
  // rejected.
  if (track.keyCount < 2) return false;
  const uint64_t frameBytes = (track.flags & kTrackWideFrames) ? 2 : 1;
  if (!span.Fits(at + sizeof(TrackRecord), frameBytes * track.keyCount)) return false;
  // The index array offset counts from the track record, while the value table offset counts from
  // the animation record.
  const uint64_t indexArray = at + track.indexArray;
  const uint64_t indexBytes = (track.flags & kTrackWideIndices) ? 4 : 2;
  if (!span.Fits(indexArray, indexBytes * track.keyCount)) return false;
  return CheckTrackValues(span, track, indexArray, valueTable);
}

bool CheckAnimation(const uint8_t* data, uint32_t size, uint32_t offset, int32_t nodes,
                    int32_t rows) {
  if (offset >= size) return false;
  // The span runs to the end of the file, and every offset inside the animation counts from its
  // record.
  const AnimationSpan span{data + offset, uint64_t{size} - offset};
  if (!span.Fits(0, sizeof(AnimationRecord))) return false;
  const AnimationRecord& record = *reinterpret_cast<const AnimationRecord*>(span.record);
  if (!span.Fits(sizeof(AnimationRecord), uint64_t{4} * record.trackCount)) return false;
  // The name block is 11 bytes with the name's length in byte 10, followed by that many name
  // bytes; FindAnimation reads it the same way.
  if (!span.Fits(record.nameOffset, 11)) return false;
  if (!span.Fits(uint64_t{record.nameOffset} + 11, span.record[record.nameOffset + 10])) {
    return false;
  }
  const uint8_t* tracks = span.record + sizeof(AnimationRecord);
  for (int32_t t = 0; t < record.trackCount; ++t) {
    // Each track offset comes from the 4-byte table right after the record and counts from the
    // record.
    if (!CheckTrack(span, LoadU32(tracks + 4 * t), record.valueTable, nodes, rows)) return false;
  }
  return true;
}

}  // namespace

uint32_t MotionRowWord(const Vec4& row, int32_t i) {
  uint32_t value;
  // Output rows are float vectors, but row 0 carries flag words, so the bits of lane i are copied
  // out unchanged rather than converted.
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&row) + 4 * i, sizeof(value));
  return value;
}

void SetMotionRowWord(Vec4& row, int32_t i, uint32_t value) {
  std::memcpy(reinterpret_cast<uint8_t*>(&row) + 4 * i, &value, sizeof(value));
}

bool CheckMotionData(const uint8_t* data, uint32_t size) {
  if (data == nullptr || size < sizeof(EmaHeader)) return false;
  const EmaHeader& header = *reinterpret_cast<const EmaHeader*>(data);
  if (header.magic != kEmaMagic || header.byteOrder != 0xFFFE) return false;
  const int32_t rows = RowCount(header);
  // Rows beyond 16 would put component flag bits past the flags word.
  if (rows > Motion::kMaxRows) return false;
  // Without a skeleton, or with an empty one, the motion has a single node, as BindHeader also
  // assumes.
  int32_t nodes = 1;
  if (header.skeletonOffset != 0) {
    Skeleton skeleton;
    if (!skeleton.Bind(data, size, header.skeletonOffset)) return false;
    if (skeleton.NodeCount() > 0) nodes = skeleton.NodeCount();
  }
  const uint64_t table = header.animationTable;
  // The table of 4-byte animation offsets must fit; each offset counts from the start of the file.
  if (table + uint64_t{4} * header.animationCount > size) return false;
  for (int32_t a = 0; a < header.animationCount; ++a) {
    if (!CheckAnimation(data, size, LoadU32(data + table + 4 * a), nodes, rows)) return false;
  }
  return true;
}

Motion* Motion::Create() {
  void* memory = NewTagged(sizeof(Motion), __FILE__, __LINE__);
  return memory != nullptr ? new (memory) Motion() : nullptr;
}

void Motion::Delete() {
  this->~Motion();
  ReleaseMemory(this);
}

Motion::~Motion() { Unbind(); }

void Motion::Unbind() {
  if (block_ != nullptr) {
    // The node maps live inside block_, so the cache lets go of them before the block is freed.
    remapCache_.Release();
    ReleaseMemory(block_);
  }
  data_ = nullptr;
  size_ = 0;
  header_ = nullptr;
  animationTable_ = nullptr;
  animation_ = nullptr;
  skeleton_.Clear();
  block_ = nullptr;
  outputs_[0] = outputs_[1] = output_ = nullptr;
  items_ = nullptr;
  kind_ = -1;
  // Every field goes back to its initial value, so a failed SetData leaves the same state as a new
  // Motion.
  mode_ = kInterpolateHermite;
  animationIndex_ = -1;
  frame_ = 0;
  nodeCount_ = 1;
  rows_ = 1;
  itemCount_ = itemCapacity_ = 0;
  outputIndex_ = 0;
  sampled_ = mirrored_ = false;
}

Result Motion::SetData(const void* ema, uint32_t size) {
  if (ema != nullptr && ema == data_ && size == size_) {
    SetAnimation(0);
    return kOk;
  }
  Unbind();
  if (ema == nullptr) return kOk;
  const uint8_t* data = static_cast<const uint8_t*>(ema);
  if (!CheckMotionData(data, size)) return kErrBadData;
  BindHeader(data, size);
  // On allocation failure everything is unbound again, so no header stays bound without output
  // buffers.
  const Result result = AllocateBuffers(rows_, nodeCount_);
  if (result != kOk) {
    Unbind();
    return result;
  }
  SetAnimation(0);
  return kOk;
}

void Motion::BindHeader(const uint8_t* data, uint32_t size) {
  data_ = data;
  size_ = size;
  header_ = reinterpret_cast<const EmaHeader*>(data);
  animationTable_ = data + header_->animationTable;
  if (header_->skeletonOffset != 0) skeleton_.Bind(data, size, header_->skeletonOffset);
  nodeCount_ = skeleton_.NodeCount() > 0 ? skeleton_.NodeCount() : 1;
  rows_ = RowCount(*header_);
  const AnimationRecord* first = AnimationAt(0);
  kind_ = first != nullptr ? first->kind : -1;
}

// One zeroed block: the output buffer (two with a mirror table), the sample list and the maps
// of the node-map cache.
Result Motion::AllocateBuffers(int32_t rows, int32_t nodes) {
  const int32_t buffers = skeleton_.Mirror(0) != nullptr ? 2 : 1;
  // Each node gets rows + 1 vectors, with row 0 for its words. With 3 rows and 10 nodes, a buffer
  // is 16 * 10 * 4 = 640 bytes, and there are 30 sample items.
  const size_t rowBytes = sizeof(Vec4) * static_cast<size_t>(nodes) * (rows + 1);
  const size_t itemCount = static_cast<size_t>(nodes) * rows;
  // The sizes are measured with the same sequence of Take calls that hands out the pointers below,
  // so both passes must keep the same order.
  BlockLayout measure;
  for (int32_t b = 0; b < buffers; ++b) measure.Take(rowBytes);
  measure.Take(sizeof(MotionSampleItem) * itemCount);
  measure.Take(SkeletonRemapCache::MapBytes(skeleton_.NodeCount()));
  block_ = static_cast<uint8_t*>(NewTagged(measure.Size(), __FILE__, __LINE__));
  if (block_ == nullptr) return kErrOutOfMemory;
  // Zeroing leaves every node's flags and has-motion words at 0 until the first sample.
  std::memset(block_, 0, measure.Size());
  BlockLayout layout(block_);
  for (int32_t b = 0; b < buffers; ++b) outputs_[b] = static_cast<Vec4*>(layout.Take(rowBytes));
  items_ = static_cast<MotionSampleItem*>(layout.Take(sizeof(MotionSampleItem) * itemCount));
  itemCapacity_ = static_cast<int32_t>(itemCount);
  remapCache_.Init(false, &skeleton_,
                   static_cast<int16_t*>(layout.Take(
                       SkeletonRemapCache::MapBytes(skeleton_.NodeCount()))));
  output_ = outputs_[0];
  outputIndex_ = 0;
  sampled_ = false;
  return kOk;
}

bool Motion::ReplaceData(const void* ema, uint32_t size) {
  if (!HasAnimation() || (kind_ != kMotionCamera && kind_ != kMotionLight)) return false;
  const uint8_t* data = static_cast<const uint8_t*>(ema);
  if (!CheckMotionData(data, size)) return false;
  const EmaHeader& header = *reinterpret_cast<const EmaHeader*>(data);
  // Data with a different row count would not fit the existing output rows.
  if (header.animationCount == 0 || RowCount(header) != rows_) return false;
  Skeleton skeleton;
  if (header.skeletonOffset != 0) skeleton.Bind(data, size, header.skeletonOffset);
  // The buffers and node maps were sized for the bound skeleton.
  const bool mirrors = skeleton.Mirror(0) != nullptr;
  if (skeleton.NodeCount() != skeleton_.NodeCount() || (mirrors && outputs_[1] == nullptr)) {
    return false;
  }
  // animationCount is nonzero and CheckMotionData checked this record, so animation 0 exists.
  const AnimationRecord* first =
      reinterpret_cast<const AnimationRecord*>(data + LoadU32(data + header.animationTable));
  if (first->kind != kind_) return false;
  data_ = data;
  size_ = size;
  header_ = &header;
  animationTable_ = data + header.animationTable;
  skeleton_ = skeleton;
  remapCache_.Release();
  // Resetting the index makes SetAnimation treat animation 0 as new, so it takes the record from
  // the new data and samples again.
  animationIndex_ = -1;
  SetAnimation(0);
  return true;
}

const AnimationRecord* Motion::AnimationAt(int32_t index) const {
  if (header_ == nullptr || index < 0 || index >= header_->animationCount) return nullptr;
  return reinterpret_cast<const AnimationRecord*>(data_ + LoadU32(animationTable_ + 4 * index));
}

bool Motion::SetAnimation(int32_t index) {
  const AnimationRecord* record = AnimationAt(index);
  if (record == nullptr) return false;
  // Reselecting the current animation keeps its sampled output; only the frame goes back to 0.
  if (index != animationIndex_) {
    animationIndex_ = index;
    animation_ = record;
    kind_ = record->kind;
    sampled_ = false;
  }
  SetFrame(0);
  return true;
}

void Motion::SetFrame(uint32_t frame) {
  if (animation_ != nullptr) {
    // With 30 frames the limit is 29 << 16 = 0x1D0000, so a request for frame 31.5 (0x1F8000)
    // stops at frame 29.
    const uint32_t last = static_cast<uint32_t>(animation_->frameCount - 1) << 16;
    if (frame > last) frame = last;
  }
  if (frame != frame_) {
    frame_ = frame;
    sampled_ = false;
  }
}

void Motion::SetFrameF(float frame) {
  const float fixed = frame * 65536.0f;
  // Negative frames and NaN become 0; frames too large for the word become its largest value.
  if (!(fixed > 0.0f)) {
    SetFrame(0);
  } else if (fixed >= 4294967296.0f) {
    SetFrame(0xFFFFFFFFu);
  } else {
    SetFrame(static_cast<uint32_t>(fixed));
  }
}

void Motion::SetInterpolation(int32_t mode) {
  if (mode != mode_) sampled_ = false;
  mode_ = mode;
}

int32_t Motion::FindAnimation(const char* name) const {
  if (name == nullptr) return -1;
  const size_t length = std::strlen(name);
  for (int32_t a = 0; a < AnimationCount(); ++a) {
    const AnimationRecord* record = AnimationAt(a);
    const uint8_t* block = reinterpret_cast<const uint8_t*>(record) + record->nameOffset;
    // Comparing the stored length first rules out names that only share a prefix; the first match
    // in table order wins.
    if (block[10] != length) continue;
    bool same = true;
    for (size_t i = 0; i < length && same; ++i) {
      same = AsciiLower(static_cast<char>(block[11 + i])) == AsciiLower(name[i]);
    }
    if (same) return a;
  }
  return -1;
}

uint32_t Motion::NodeFlags(int32_t node) const {
  return MotionRowWord(output_[RowIndex(node, 0)], 0);
}

uint32_t Motion::NodeHasMotion(int32_t node) const {
  return MotionRowWord(output_[RowIndex(node, 0)], 1);
}

MotionChannels Motion::Channels() const {
  MotionChannels channels;
  // Without an animation the kind reads -1, and while no output exists rowCount is 0; rows is
  // output_ itself, with node 0's rows first.
  channels.kind = HasAnimation() ? kind_ : -1;
  channels.lightType = static_cast<uint8_t>(LightType());
  channels.rows = output_;
  channels.rowCount = output_ != nullptr ? static_cast<uint32_t>(rows_) : 0;
  return channels;
}

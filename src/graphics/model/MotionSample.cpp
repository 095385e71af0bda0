// Sampling: the keys around the frame in every track, interpolated on four lanes at once.
#include <cstring>

#include "graphics/model/Motion.h"

namespace {

float& Lane(Vec4& v, int32_t lane) {
  switch (lane) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
  }
}

float LaneOf(const Vec4& v, int32_t lane) { return Lane(const_cast<Vec4&>(v), lane); }

// A track of a checked animation, read in place.
struct TrackView {
  const TrackRecord* record;
  const uint8_t* values;  // the animation's value table

  int32_t Keys() const { return record->keyCount; }
  uint32_t FrameOf(int32_t key) const {
    const uint8_t* frames = reinterpret_cast<const uint8_t*>(record) + sizeof(TrackRecord);
    if (!(record->flags & kTrackWideFrames)) return frames[key];
    uint16_t frame;
    std::memcpy(&frame, frames + 2 * key, sizeof(frame));
    return frame;
  }
  // The value index of a key and its tangent bits.
  void IndexOf(int32_t key, uint32_t* index, uint32_t* tangent) const {
    const uint8_t* array = reinterpret_cast<const uint8_t*>(record) + record->indexArray;
    if (record->flags & kTrackWideIndices) {
      uint32_t word;
      std::memcpy(&word, array + 4 * key, sizeof(word));
      *index = word & 0x3FFFFFFF;
      *tangent = word >> 30;
    } else {
      uint16_t word;
      std::memcpy(&word, array + 2 * key, sizeof(word));
      *index = word & 0x3FFF;
      *tangent = word >> 14;
    }
  }
  float Value(uint32_t index) const {
    float value;
    std::memcpy(&value, values + 4 * static_cast<size_t>(index), sizeof(value));
    return value;
  }
};

// Binary search for k with frame[k] = f or frame[k] < f < frame[k + 1]. A frame outside the keys
// ends on the first or the last pair, so k + 1 always names a key.
int32_t FindKey(const TrackView& track, uint32_t f) {
  const int32_t keys = track.Keys();
  int32_t low = 0;
  int32_t high = keys;
  int32_t k = (keys - 1) >> 1;
  for (;;) {
    const int64_t here = static_cast<int64_t>(track.FrameOf(k)) - f;
    if (here == 0) break;
    if (k + 1 < keys) {
      const int64_t next = static_cast<int64_t>(track.FrameOf(k + 1)) - f;
      if (next * here < 0) break;
    }
    if (here < 0) {
      low = k + 1;
    } else {
      high = k;
    }
    if (low >= high) {
      k = low - 1;
      break;
    }
    k = low + ((high - low - 1) >> 1);
  }
  if (k > keys - 2) k = keys - 2;
  return k < 0 ? 0 : k;
}

}  // namespace

void Motion::Sample() {
  for (int32_t node = 0; node < nodeCount_; ++node) {
    Vec4* rows = NodeRows(node);
    rows[0] = Vec4{0, 0, 0, 0};
    if (kind_ == kMotionSkeletal && rows_ >= 3) rows[3] = Vec4{1, 1, 1, 1};
  }
  LocateKeys();
  Interpolate();
}

void Motion::LocateKeys() {
  itemCount_ = 0;
  const uint8_t* record = reinterpret_cast<const uint8_t*>(animation_);
  const uint8_t* trackTable = record + sizeof(AnimationRecord);
  const uint32_t f = frame_ >> 16;
  // The fraction is divided by 65535: frame 0xFFFF samples at 1.0.
  const float time = static_cast<float>(frame_ & 0xFFFF) / 65535.0f + static_cast<float>(f);
  MotionSampleItem* item = nullptr;
  for (int32_t t = 0; t < animation_->trackCount; ++t) {
    uint32_t offset;
    std::memcpy(&offset, trackTable + 4 * t, sizeof(offset));
    const TrackView track{reinterpret_cast<const TrackRecord*>(record + offset),
                          record + animation_->valueTable};
    const int32_t node = track.record->node;
    const int32_t component = track.record->component;
    if (item == nullptr || item->node != node || item->component != component) {
      // Tracks of one node and component follow one another; more items than pairs can only
      // come from scattered tracks, which then go unsampled.
      if (itemCount_ == itemCapacity_) continue;
      item = &items_[itemCount_++];
      *item = MotionSampleItem{};
      item->node = node;
      item->component = component;
      item->time = time;
    }
    const int32_t k = FindKey(track, f);
    const int32_t lane = track.record->flags & kTrackAxisMask;
    uint32_t index0, tangent0, index1, tangent1;
    track.IndexOf(k, &index0, &tangent0);
    track.IndexOf(k + 1, &index1, &tangent1);
    Lane(item->frame0, lane) = static_cast<float>(track.FrameOf(k));
    Lane(item->frame1, lane) = static_cast<float>(track.FrameOf(k + 1));
    Lane(item->value0, lane) = track.Value(index0);
    Lane(item->value1, lane) = track.Value(index1);
    Lane(item->outTangent0, lane) = tangent0 != 0 ? track.Value(index0 + tangent0) : 0.0f;
    Lane(item->inTangent1, lane) = tangent1 != 0 ? track.Value(index1 + 1) : 0.0f;
    item->flags |= track.record->flags;
  }
}

// Per lane, with t the item's time, key k at (f0, P0, m0) and key k + 1 at (f1, P1, m1). The
// position s between the keys is kept in [0, 1], so a frame outside the keys holds the nearest
// key's value and keys on one frame give P0. Step holds key k until the whole frame reaches
// key k + 1, which only happens on the last key.
void Motion::Interpolate() {
  const float wholeFrame = static_cast<float>(frame_ >> 16);
  for (int32_t i = 0; i < itemCount_; ++i) {
    const MotionSampleItem& item = items_[i];
    Vec4 result;
    for (int32_t lane = 0; lane < 4; ++lane) {
      const float f0 = LaneOf(item.frame0, lane);
      const float span = LaneOf(item.frame1, lane) - f0;
      float s = span > 0.0f ? (item.time - f0) / span : 0.0f;
      s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
      const float p0 = LaneOf(item.value0, lane);
      const float p1 = LaneOf(item.value1, lane);
      float value;
      if (mode_ == kInterpolateStep) {
        value = wholeFrame >= LaneOf(item.frame1, lane) && span > 0.0f ? p1 : p0;
      } else if (mode_ == kInterpolateLinear) {
        value = p0 + (p1 - p0) * s;
      } else {
        // Cubic Hermite with tangents per frame, scaled by the key interval.
        const float h = s * span;
        const float l = s - 1.0f;
        value = (2.0f * s - 3.0f) * s * s * (p0 - p1) + p0 + h * l * l * LaneOf(item.outTangent0, lane) +
                s * h * l * LaneOf(item.inTangent1, lane);
      }
      Lane(result, lane) = value;
    }
    Vec4* rows = NodeRows(item.node);
    rows[item.component + 1] = result;
    const uint32_t bit = (item.flags & kTrackAbsolute) ? 0x10000u << item.component
                                                        : 1u << item.component;
    SetMotionRowWord(rows[0], 0, MotionRowWord(rows[0], 0) | bit);
    SetMotionRowWord(rows[0], 1, 1);
  }
}

int32_t Motion::Update() {
  if (animation_ == nullptr) return 0;
  if (sampled_) return 1;
  Sample();
  // Light motions drive a position and a target: when component 1 (the target) is driven, row 1
  // becomes the direction between them.
  if (kind_ == kMotionLight && (NodeFlags(0) & (0x2u | 0x20000u))) {
    Vec4* rows = NodeRows(0);
    Vec4Sub(rows[1], rows[1], rows[2]);
  }
  sampled_ = true;
  mirrored_ = false;
  return 1;
}

void Motion::GetRootEndPosition(Vec4& out) const {
  out = Vec4{0, 0, 0, 1};
  const int32_t base = skeleton_.BaseNode();
  if (animation_ == nullptr || base < 0) return;
  const uint8_t* record = reinterpret_cast<const uint8_t*>(animation_);
  const uint8_t* trackTable = record + sizeof(AnimationRecord);
  for (int32_t t = 0; t < animation_->trackCount; ++t) {
    uint32_t offset;
    std::memcpy(&offset, trackTable + 4 * t, sizeof(offset));
    const TrackView track{reinterpret_cast<const TrackRecord*>(record + offset),
                          record + animation_->valueTable};
    if (track.record->node != base || track.record->component != 0) continue;
    uint32_t index, tangent;
    track.IndexOf(track.Keys() - 1, &index, &tangent);
    const int32_t lane = track.record->flags & kTrackAxisMask;
    if (lane < 3) Lane(out, lane) = track.Value(index);
  }
}

#pragma once
// Plays one animation of "#EMA" motion data. Given a frame in 16.16 fixed point, Update finds
// the keys around it in every track, interpolates them (Hermite with tangents, step or linear)
// and writes one row of four floats per node and component into the output: row 0 of a node
// holds its channel flags word and a has-motion word, rows 1 to R its components. The output can
// then be mirrored left to right through the skeleton's mirror table and blended with another
// motion's output, for the whole body or per node group. Model instances take the rows as node
// channels; the camera, lights and material motions read them too.
//
// SetData checks the whole file once: every offset, count and size, every track's node and
// component, and every value index a key can reach must lie inside it.
#include <cstddef>
#include <cstdint>

#include "core/Quat.h"
#include "core/Result.h"
#include "core/Vec4.h"
#include "graphics/model/MotionChannels.h"
#include "graphics/model/MotionFormat.h"
#include "graphics/model/Skeleton.h"
#include "graphics/model/SkeletonRemap.h"

// Interpolation modes.
constexpr int32_t kInterpolateHermite = 0;
constexpr int32_t kInterpolateStep = 4;
constexpr int32_t kInterpolateLinear = 8;

// Blend flags.
constexpr uint32_t kBlendByGroups = 0x02;  // only the listed node groups, each by its weight
constexpr uint32_t kBlendKeepRootX = 0x04;
constexpr uint32_t kBlendKeepRootY = 0x08;
constexpr uint32_t kBlendKeepRootZ = 0x10;

struct MotionBlendGroup {
  int32_t group;  // node group of this motion's skeleton
  float weight;   // the other motion's share
};

struct MotionBlendParams {
  Vec4 rootOffset = {0, 0, 0, 0};
  Quat rotation = {0, 0, 0, 1};
  uint32_t flags = 0;
  const MotionBlendGroup* groups = nullptr;
  int32_t groupCount = 0;
  float weight = 0.0f;  // the other motion's share
};

// One node and component being sampled: the keys around the frame, a lane per axis.
struct MotionSampleItem {
  Vec4 value0;
  Vec4 outTangent0;
  Vec4 frame0;
  Vec4 value1;
  Vec4 inTangent1;
  Vec4 frame1;
  float time;
  int32_t node;
  int32_t component;
  uint32_t flags;  // OR of the tracks' flags
};

class Motion {
 public:
  static constexpr int32_t kMaxRows = 16;

  // A new unbound motion, or null when memory runs out; Delete frees it.
  static Motion* Create();
  void Delete();

  Motion() = default;
  ~Motion();
  Motion(const Motion&) = delete;
  Motion& operator=(const Motion&) = delete;

  // Binds the data and selects animation 0 at frame 0. The same data again only selects
  // animation 0 and frame 0; other data first unbinds. Null data: 0, unbound. Data that fails
  // its check: 0x80000002, unbound; 0x80000003 when the buffers cannot be allocated.
  Result SetData(const void* ema, uint32_t size);
  // Switches a camera or light motion to other data whose animation 0 has the same kind and the
  // same layout, without reallocating; selects animation 0 at frame 0. False otherwise.
  bool ReplaceData(const void* ema, uint32_t size);
  // False for an index outside the animations. Selects the animation (a new one must be
  // sampled again) and sets the frame to 0.
  bool SetAnimation(int32_t index);
  // Frames are 16.16; past the last frame they are clamped to (F - 1) << 16.
  void SetFrame(uint32_t frame);
  void SetFrameF(float frame);
  // The animation whose name has the same length and matches without regard to case, or -1.
  int32_t FindAnimation(const char* name) const;
  void SetInterpolation(int32_t mode);

  // Samples the current frame unless it was sampled already. 0 without an animation, else 1.
  int32_t Update();
  // Mirrors the sampled output left to right. 0 without a mirror table, else 1 (once per
  // sample: a second call changes nothing).
  int32_t Mirror();
  // Blends the other motion's output into this one (both skeletal and sampled); 0 and nothing
  // changed otherwise. Afterwards this motion samples afresh on its next Update.
  int32_t Blend(const Motion& other, const MotionBlendParams& params);
  int32_t BlendSimple(const Motion& other, float weight);
  // The base node's translation at the last key of the current animation as (x, y, z, 1);
  // (0, 0, 0, 1) without a base node or a translation track for it.
  void GetRootEndPosition(Vec4& out) const;

  bool IsBound() const { return header_ != nullptr; }
  bool HasAnimation() const { return animation_ != nullptr; }
  int32_t Kind() const { return kind_; }
  int32_t LightType() const { return animation_ != nullptr ? animation_->lightType : 0; }
  int32_t AnimationIndex() const { return animationIndex_; }
  int32_t AnimationCount() const { return header_ != nullptr ? header_->animationCount : 0; }
  int32_t FrameCount() const { return animation_ != nullptr ? animation_->frameCount : 0; }
  uint32_t Frame() const { return frame_; }
  int32_t Interpolation() const { return mode_; }
  int32_t NodeCount() const { return nodeCount_; }
  int32_t Rows() const { return rows_; }
  int32_t SampleItemCount() const { return itemCount_; }
  bool IsSampled() const { return sampled_; }
  bool IsMirrored() const { return mirrored_; }
  int32_t OutputIndex() const { return outputIndex_; }
  const Skeleton& GetSkeleton() const { return skeleton_; }
  const MotionSampleItem* SampleItems() const { return items_; }

  // Output rows of a node: row 0 holds the words, rows 1 to R the components.
  const Vec4* NodeRows(int32_t node) const { return output_ + RowIndex(node, 0); }
  Vec4* NodeRows(int32_t node) { return output_ + RowIndex(node, 0); }
  uint32_t NodeFlags(int32_t node) const;
  uint32_t NodeHasMotion(int32_t node) const;
  // What a camera or a light reads: the current kind, the light type and node 0's rows.
  MotionChannels Channels() const;

 private:
  void Unbind();
  void BindHeader(const uint8_t* data, uint32_t size);
  Result AllocateBuffers(int32_t rows, int32_t nodes);
  const AnimationRecord* AnimationAt(int32_t index) const;
  size_t RowIndex(int32_t node, int32_t row) const {
    return static_cast<size_t>(node) * (rows_ + 1) + row;
  }

  // Sampling (MotionSample.cpp).
  void Sample();
  void LocateKeys();
  void Interpolate();
  // Blending (MotionBlend.cpp).
  void BlendNode(const Motion& other, int32_t node, int32_t source, float weight,
                 const MotionBlendParams& params, const Vec4 roots[3]);
  Vec4 RootTranslation(int32_t node) const;

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  const EmaHeader* header_ = nullptr;
  const uint8_t* animationTable_ = nullptr;
  const AnimationRecord* animation_ = nullptr;
  Skeleton skeleton_;
  uint8_t* block_ = nullptr;
  Vec4* outputs_[2] = {nullptr, nullptr};
  MotionSampleItem* items_ = nullptr;
  SkeletonRemapCache remapCache_;
  Vec4* output_ = nullptr;
  int32_t kind_ = -1;
  int32_t mode_ = kInterpolateHermite;
  int32_t animationIndex_ = -1;
  uint32_t frame_ = 0;
  int32_t nodeCount_ = 1;
  int32_t rows_ = 1;
  int32_t itemCount_ = 0;
  int32_t itemCapacity_ = 0;
  int32_t outputIndex_ = 0;
  bool sampled_ = false;
  bool mirrored_ = false;
};

// Reads word i (0-3) of an output row, and writes it.
uint32_t MotionRowWord(const Vec4& row, int32_t i);
void SetMotionRowWord(Vec4& row, int32_t i, uint32_t value);
// Checks a whole "#EMA" file; false on the first record that does not fit.
bool CheckMotionData(const uint8_t* data, uint32_t size);

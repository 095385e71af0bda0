#pragma once
// The drawable of a layout element: one textured or coloured quad bound to a sprite record of
// ".ems" layout data and animated by up to eight keyframe tracks (position, scale, colour,
// texture, child position, child scale, child colour, filter). Every update the tracks advance by
// speed x the manager's frame step, loop or clamp and are sampled; the samples, combined with the
// top of the transform stack, give four screen vertices, a render state and the filter settings.
// Tracks 4-6 form the child transform that the layout node pushes down to its children.
#include <cstdint>

#include "core/Result.h"
#include "graphics/2d/LayoutData.h"
#include "graphics/2d/SpriteRenderState.h"
#include "graphics/2d/SpriteTransform.h"

class RenderCore;
class TextureList;

enum SpriteTrackKind : int32_t {
  kTrackPosition = 0,
  kTrackScale = 1,
  kTrackColor = 2,
  kTrackTexture = 3,
  kTrackChildPosition = 4,
  kTrackChildScale = 5,
  kTrackChildColor = 6,
  kTrackFilter = 7,
  kSpriteTrackCount = 8,
};

// Control flags (from the record; the owner's flag operations act on them).
constexpr uint32_t kSpriteLoop = 0x100;
constexpr uint32_t kSpritePaused = 0x200;
// State flags.
constexpr uint32_t kSpriteVisible = 0x1;
constexpr uint32_t kSpriteFinished = 0x2;
constexpr uint32_t kSpriteFiltered = 0x4;
constexpr uint32_t kSpriteTrackPresent = 0x10000;  // << track
constexpr uint32_t kSpriteCopyPosition = 0x1000000;
constexpr uint32_t kSpriteCopyScale = 0x2000000;
constexpr uint32_t kSpriteCopyColor = 0x4000000;

// Sampled values, laid out as the 32-byte value records of each track kind.
struct PositionValue {
  float x, y, z, w;
  uint8_t unused[16];
};
struct ScaleValue {
  float positionScaleX, positionScaleY, sizeScaleX, sizeScaleY, rotation;
  uint8_t unused[12];
};
struct ColorValue {
  float r, g, b, a;
  uint32_t addColor;
  int32_t blendKind;  // 0 none, 1 alpha, 2 additive, 3 subtractive
  float unused[2];
};
struct TextureValue {
  int32_t index;
  uint32_t addressFlags;  // bit 0 clamp V, bit 1 clamp U
  float unused;
  uint32_t filterFlags;  // bit 0 point mag, bit 1 point min, bit 3 mip on, bit 2 point mip
  float u0, v0, u1, v1;  // texels
};
struct FilterValue {
  int32_t id, p1, p2, p3;
  float weight;
  uint8_t unused[12];
};
static_assert(sizeof(PositionValue) == 32 && sizeof(ScaleValue) == 32);
static_assert(sizeof(ColorValue) == 32 && sizeof(TextureValue) == 32);
static_assert(sizeof(FilterValue) == 32);

struct SpriteTrack {
  const uint8_t* keys = nullptr;  // null: absent
  const uint8_t* values = nullptr;
  int32_t keyCount = 0;
  int32_t frame = 0;   // 16.16
  int32_t length = 0;  // 16.16
  int32_t speed = 0;   // 16.16
  int32_t index = 0;   // current key
  int32_t endCount = -1;
  int32_t loop = 0;

  // Advances by speed x step (16.16).
  void Advance(int32_t step);
  // Wraps or clamps the frame into the length, counting the ends.
  void LoopOrClamp();
  // Moves the current key to the one at or before the frame.
  void SearchKey();
  EmsKey Key(int32_t i) const;
  // The value record of key i (wrapped into the key range).
  const uint8_t* Value(int32_t i) const;
  // Key index wrapped into 0 .. count - 1.
  int32_t Wrap(int32_t i) const;
  // The fraction of the interval from the current key toward the next.
  float Fraction() const;
};

// The filter settings of a sprite, set by its filter track.
struct SpriteFilterParams {
  int32_t id = -1;
  int32_t p1 = 0, p2 = 0, p3 = 0;
  uint32_t flags = 0;  // bit 0 MRT variant, bit 1 glare switch while drawn
  int32_t secondTexture = 0;
  uint8_t reserved[24] = {};
};

constexpr uint32_t kFilterUseMrt = 0x1;
constexpr uint32_t kFilterGlareSwitch = 0x2;

class Sprite {
 public:
  // Back to its pool (clears data, record, texture list and both flag words).
  virtual void Release();
  // A pooled copy of everything but the pool index, or null when the pool is empty.
  virtual Sprite* Clone() const;
  virtual void Reset();
  virtual void Update();
  // Begin2D, the single-sprite draw with the full state, End2D.
  virtual void Draw(RenderCore& core);

  const SpriteTrack& GetTrack(int32_t k) const { return tracks_[k & 7]; }
  const SpriteVertex* GetQuad() const { return quad_; }
  const SpriteRenderState& GetRenderState() const { return state_; }
  SpriteRenderState& GetRenderState() { return state_; }
  SpriteTransform& GetTransform() { return childTransform_; }
  const SpriteTransform& GetTransform() const { return childTransform_; }
  SpriteFilterParams& GetFilterParams() { return filter_; }
  const SpriteFilterParams& GetFilterParams() const { return filter_; }
  const LayoutData* GetData() const { return data_; }
  const EmsSprite* GetRecord() const { return record_; }
  const char* GetName() const { return record_ != nullptr ? record_->name : nullptr; }
  TextureList* GetTextureList() const { return textures_; }
  int32_t GetPoolIndex() const { return poolIndex; }
  float GetScreenX() const { return screenX_; }
  float GetScreenY() const { return screenY_; }
  void SetScreenPosition(float x, float y) {
    screenX_ = x;
    screenY_ = y;
  }
  int32_t GetDepthKey() const { return depthKey_; }
  SpriteVertex* EditQuad() { return quad_; }

  // 0x80000002 (unchanged) for a name or index not in the data (null: the current data).
  Result SetRecordByName(const char* name, const LayoutData* data);
  Result SetRecord(int32_t index, const LayoutData* data);
  void SetTextureList(TextureList* list) { textures_ = list; }
  void SetTechniqueByName(const char* name, int32_t kind);
  void SetTechnique(int32_t technique, int32_t kind);

  void AddFrame(int32_t delta);
  void AddFrameInt(int32_t frames) { AddFrame(static_cast<int32_t>(static_cast<uint32_t>(frames) << 16)); }
  void AddFrameRatio(float ratio);
  void AddFrameFloat(float frames);
  void SetFrame(int32_t frame);
  void SetFrameInt(int32_t frames) { SetFrame(static_cast<int32_t>(static_cast<uint32_t>(frames) << 16)); }
  void SetFrameRatio(float ratio);
  void SetFrameFloat(float frames);
  void SetSpeed(int32_t speed);
  void SetSpeedInt(int32_t speed) { SetSpeed(static_cast<int32_t>(static_cast<uint32_t>(speed) << 16)); }
  void SetDuration(int32_t frames);
  void SetSpeedFloat(float speed);

  bool IsVisible() const { return (stateFlags_ & kSpriteVisible) != 0; }
  bool IsLooping() const { return (controlFlags_ & kSpriteLoop) != 0; }
  bool IsFinished() const {
    return (stateFlags_ & kSpriteFinished) != 0 || (controlFlags_ & kSpritePaused) != 0;
  }
  bool HasFilter() const { return (stateFlags_ & kSpriteFiltered) != 0; }
  uint32_t GetFlags() const { return controlFlags_; }
  uint32_t GetStateFlags() const { return stateFlags_; }
  void SetFlag(uint32_t flag, bool on) {
    if (on) controlFlags_ |= flag; else controlFlags_ &= ~flag;
  }
  void AddFlags(uint32_t bits) { controlFlags_ |= bits; }
  void RemoveFlags(uint32_t bits) { controlFlags_ &= ~bits; }

  // Combines the child transform into the top of the manager's transform stack.
  void CombineTransform();

  void SamplePosition(PositionValue* out) const;
  void SampleScale(ScaleValue* out) const;
  void SampleTexture(TextureValue* out) const;
  void SampleColor(ColorValue* out) const;
  void SampleChildPosition(PositionValue* out) const;
  void SampleChildScale(ScaleValue* out) const;
  void SampleChildColor(ColorValue* out) const;
  void SampleFilter(FilterValue* out) const;

  int32_t poolIndex = -1;

 virtual ~Sprite() = default;

 private:
  void LoadTracks();
  void LoadTrack(int32_t k, const EmsTrackHead& head, const EmsTrackData& data, bool loop);
  void Evaluate();
  void EvaluateChildTransform(const PositionValue& position, const ScaleValue& scale,
                              const ColorValue& color);
  void EvaluateQuad(const PositionValue& position, const ScaleValue& scale, const ColorValue& color);
  void EvaluateTexture(const ColorValue& color);
  void EvaluateFilter();
  int32_t RecordLength() const { return record_ != nullptr ? record_->length : 0; }

  const LayoutData* data_ = nullptr;
  const EmsSprite* record_ = nullptr;
  TextureList* textures_ = nullptr;
  SpriteVertex quad_[4] = {};
  float screenX_ = 0.0f;
  float screenY_ = 0.0f;
  int32_t depthKey_ = 0;
  SpriteRenderState state_;
  SpriteTrack tracks_[kSpriteTrackCount];
  SpriteTransform childTransform_;
  SpriteFilterParams filter_;
  int16_t techniques_[3] = {};
  uint32_t controlFlags_ = 0;
  uint32_t stateFlags_ = 0;
};

// A sprite from the manager's pool bound to record `index`, or null (bad index, pool empty).
Sprite* CreateSprite(const LayoutData* data, int32_t index, TextureList* textures);
Sprite* CreateSpriteByName(const LayoutData* data, const char* name, TextureList* textures);
// The packed ARGB of four 0..1 channels (each x 255, truncated, 0 below 0 and for NaN, 255 at or
// above 255).
uint32_t PackColorChannels(float r, float g, float b, float a);
// Catmull-Rom through P1..P2 with the neighbours P0 and P3.
float CatmullRom(float p0, float p1, float p2, float p3, float t);

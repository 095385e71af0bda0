#pragma once
// Ribbons that follow a body point of a character or a node of another battle object: every frame
// the point's position is recorded, the recorded points age, widen or narrow, drift, change
// colour and fade, and a Hermite-spline strip is built through them. The generator owns every
// running trail in a fixed pool of 32 instances; all storage of an instance is allocated when it
// is created.
#include <cstdint>

#include "battle/vfx/trail/TrailFormat.h"
#include "core/Mat44.h"
#include "core/Vec4.h"
#include "graphics/render/PackedBlendState.h"

class BattleEntity;
class Camera;
class RenderCore;

struct TrailPoint {
  Vec4 position;  // the ribbon's centre line, relative to the instance origin
  Vec4 edgeA;
  Vec4 edgeB;
  Vec4 normalA;
  Vec4 normalB;
  Vec4 tangentA;
  Vec4 tangentB;
  Vec4 colorA;  // r, g, b, a
  Vec4 colorB;
  Vec4 drift;  // unit direction
  Vec4 side;   // from edge A towards edge B, scaled by the node matrix
  float age;
};

struct TrailSegment {
  TrailItem item;  // the item's copy (creation may rewrite flags, node 1, duration, offset, rotation)
  const TrailTextureLayer* layers[2];
  float uv[2][4];  // u offset, v offset, u span, v span
  Mat44 rotation;
  float time;
  int32_t capacity;
  TrailPoint* ring;
  int32_t count;
  int32_t head;  // -1 before the first point
  int32_t advance;
  int32_t declaration;
  int32_t stride;
  uint8_t* vertices;
  int32_t subdivisions;

  // Point i counted from the newest (0); null outside 0..count-1.
  TrailPoint* Point(int32_t i) const;
  void AdvanceHead();
  int32_t VertexCount() const;
};

struct TrailInstance {
  Vec4 origin;
  int32_t emitting;
  int32_t segmentCount;
  TrailSegment* segments;  // null: the record is free
  BattleEntity* owner;
};

using TrailVertexBuilder = void (*)(TrailSegment& segment, float step);

class TrailGenerator {
 public:
  static constexpr int32_t kInstanceCount = 32;

  static TrailGenerator& Instance();
  TrailGenerator();
  virtual ~TrailGenerator();

  // An instance of a checked "#BTR" block following an owner; percent above 0 scales the
  // emission durations. Null for no data or owner, a full pool, a mirrored owner whose body
  // point has no mirror rule, or a failed allocation.
  virtual TrailInstance* CreateInstance(const TrailHeader* data, BattleEntity* owner, int32_t percent);
  virtual void ReleaseInstance(TrailInstance* instance);
  virtual void SetOrigin(TrailInstance* instance, const Vec4* origin, int32_t keepInWorld);
  virtual void Detach(TrailInstance* instance);
  virtual void Update(TrailInstance* instance, float step, Camera* camera);
  virtual void Draw(TrailInstance* instance);
  virtual int32_t IsFinished(const TrailInstance* instance) const;

  int32_t LiveCount() const;
  // The frame step that ages an owner's points (its player's step; the global one for others).
  float (*frameStepOf)(BattleEntity* owner) = nullptr;
  RenderCore* renderCore = nullptr;  // the draw's core; the renderer's when null
  PackedBlendState lowRezBlend[3] = {0x06210625, 0x02210225, 0x02650265};
  uint32_t mirrorRules[32] = {};

  static TrailVertexBuilder BuilderOf(int32_t declaration);

 private:
  TrailInstance* FindFreeInstance();
  bool MirrorSegment(TrailSegment& segment, BattleEntity* owner);
  bool StartSegment(TrailInstance& instance, TrailSegment& segment, const TrailItem& item, const uint8_t* itemBytes,
                    int32_t percent);

  int32_t next_ = 0;
  TrailInstance records_[kInstanceCount] = {};
};

// Per-frame work of one segment (TrailSimulation.cpp).
void TrailRecordPoint(TrailSegment& segment, TrailInstance& instance, Camera* camera);
void TrailUpdateSegment(TrailSegment& segment, TrailInstance& instance, float step, float frameStep, Camera* camera);
const TrailUvKey* TrailFindKey(const TrailUvKeyTable* table, float t);
// The vertex layout of a format code: declaration index and stride.
void TrailFormatLayout(int32_t format, int32_t* declaration, int32_t* stride);

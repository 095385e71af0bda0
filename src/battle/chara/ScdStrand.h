#pragma once
// A strand: the particles from a pinned root down the first-child links of the skeleton. It
// carries the root's motion into its particles and writes their positions back into the node
// matrices of the pose.
#include <cstdint>

#include "core/Quat.h"
#include "core/Vec4.h"

class ModelInstance;
struct ScdParticle;

struct ScdStrand {
  ScdParticle** particles = nullptr;  // from the root down
  int32_t count = 0;
  Vec4 root;
  Vec4 displacement;  // of the root in the last update
  Vec4 xAxis;         // of the root node at the last update
  Vec4 twistReference;
  Quat twist = {0.0f, 0.0f, 0.0f, 0.0f};
  ModelInstance* model = nullptr;

  // The number of particles a strand from `node` collects.
  static int32_t Measure(int32_t node, const ModelInstance* instance, ScdParticle* chainParticles,
                         int32_t chainCount);
  // Collects the particles from `node` down into `storage`, which holds Measure of them.
  void Build(int32_t node, ModelInstance* instance, ScdParticle* chainParticles, int32_t chainCount,
             ScdParticle** storage);
  void UpdateRoot();
  void ApplyRootMotion();
  void FollowRoot();
  void Reset();
  void WriteBack();
};

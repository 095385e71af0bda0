#pragma once
// A point mass of a dynamics chain, tied to one node of the character's main model. It is pulled
// toward its node, falls, drags through the air and is integrated by semi-implicit Euler; a pinned
// particle sits on its node, and a node an animation drives carries its particle along.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"

class ModelInstance;
struct ScdChainRecord;
struct ScdParticleRecord;
struct ScdPinnedRecord;

// The name of the braid's first node, which is pinned with or without a pinned record.
constexpr char kScdBraidRootName[] = "SCD_00_01_mituami";

struct ScdParticle {
  Vec4 force;
  Vec4 acceleration;
  Vec4 velocity;
  Vec4 position;        // X
  Vec4 previous;        // X1
  Vec4 beforePrevious;  // X2
  float inverseMass = 0.0f;
  int32_t pinned = 0;
  Mat44 offset;  // the rest frame of a pinned particle's angle constraints
  const ScdParticleRecord* record = nullptr;
  int32_t node = -1;  // -1 when the model has no node of its name
  const ScdChainRecord* chain = nullptr;
  ScdParticle* parent = nullptr;  // the one before it on its strand
  ModelInstance* model = nullptr;

  // pin: the first pinned record naming the same node, or null.
  void Build(const ScdParticleRecord* particleRecord, const ScdChainRecord* chainRecord, ModelInstance* instance,
             const char* name, const ScdPinnedRecord* pin);
  bool HasNode() const { return node >= 0; }
  void NodeMatrix(Mat44& out) const;
  Vec4 NodePosition() const;
  // The second word of its node's channel record: non-zero while an animation drives the node.
  uint32_t ChannelWord() const;
  void Reset();
  void ApplyForces();
  void Integrate(float dt);
};

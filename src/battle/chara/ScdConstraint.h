#pragma once
// A constraint between two particles of a chain: a distance spring with length limits (type 0)
// or an angle spring with a cone or two-axis limit (type 2). Ends are found by node name.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"

class ModelInstance;
class ScdBlock;
struct ScdConstraintRecord;
struct ScdParticle;

struct ScdConstraint {
  int32_t invalid = 1;
  ScdParticle* a = nullptr;
  ScdParticle* b = nullptr;
  ModelInstance* model = nullptr;
  const ScdConstraintRecord* record = nullptr;
  float maximum = 0.0f;
  float minimum = 0.0f;
  float rest = 0.0f;
  Mat44 bindA;  // the ends' node world matrices when the chain was built
  Mat44 bindB;

  // Marks the constraint invalid when an end's name is longer than 32 characters, its node does
  // not exist, no particle of the chain sits on it, or the type is neither 0 nor 2.
  void Bind(const ScdConstraintRecord* constraintRecord, const ScdBlock& block, ModelInstance* instance,
            ScdParticle* particles, int32_t particleCount);
  void ApplyForce();
  void ApplyLimit();

  void SpringForce();
  void LimitLength();
  void AngularSpringForce();
  void LimitAngle();
  // The direction B rests in from A; false when A is neither pinned nor below a strand root.
  bool RestDirection(Vec4& out) const;
  // A's offset matrix x the world matrix of the parent of A's node.
  void RestFrame(Mat44& out) const;
};

#pragma once
// Writes the "#BSR" dynamics block of a costume: chains of particles on model nodes, their
// pinned roots, distance and angle constraints and the colliders they are kept out of.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct BsrPinnedSpec {
  uint32_t node;  // index into the node names
  float angleY;   // radians: the rest direction of the strand's first segment
  float angleZ;
};

struct BsrParticleSpec {
  uint32_t node;
  float mass;
  float radius;
  float stiffness;
  float outward = 0.0f;
  float positionShare = 0.0f;
  float velocityShare = 0.0f;
  float twistFollow = 0.0f;
};

struct BsrConstraintSpec {
  uint16_t type;  // 0 distance, 2 angle
  uint8_t nodeA;
  uint8_t nodeB;
  float k;
  float k2;
  uint32_t word16;  // distance: the rest-length scale's bits; angle: the limit mode
  float value20;
  float value24;
};

// A distance spring between two nodes with its length kept within [minimum, maximum] x rest.
BsrConstraintSpec BsrDistance(uint8_t a, uint8_t b, float k, float restScale, float maximum, float minimum);
// An angle spring keeping b within `limit` radians of the direction it rests in from a.
BsrConstraintSpec BsrCone(uint8_t a, uint8_t b, float k, float k2, float limit);
// The same limited about the rest frame's y and z axes separately.
BsrConstraintSpec BsrTwoAxes(uint8_t a, uint8_t b, float k, float k2, float limitY, float limitZ);

struct BsrColliderSpec {
  uint16_t type;  // 0 sphere, 1 capsule
  uint8_t names[2];
  float centre[3];
  float radius;
  float endB[3];
};

BsrColliderSpec BsrSphere(uint16_t name, float x, float y, float z, float radius);
// From end A on node `nameA` to end B on node `nameB` (-1: the parent of A's node).
BsrColliderSpec BsrCapsule(int8_t nameA, int8_t nameB, const float a[3], const float b[3], float radius);

struct BsrChainSpec {
  float gravity = 9.8f;
  float drag1 = 0.0f;
  float drag2 = 0.0f;
  float floorHeight = 0.0f;
  std::vector<BsrPinnedSpec> pinned;
  std::vector<BsrParticleSpec> particles;
  std::vector<BsrConstraintSpec> constraints;
  std::vector<BsrColliderSpec> colliders;
};

struct BsrSpec {
  std::vector<std::string> nodeNames;
  std::vector<std::string> colliderNames;
  std::vector<BsrChainSpec> chains;
};

Bytes WriteBsr(const BsrSpec& spec);

}  // namespace datagen

#pragma once
// What a material's draw states may look at of the draw in progress: the part and sub-part being
// drawn and the poses the draw reads.
#include <cstdint>

struct ModelMeshPart;
struct PoseBuffer;

struct DrawnPart {
  const ModelMeshPart* part;
  int32_t subPart;
};

// The current pose and the one before it (the current one again on a first frame).
struct PosePair {
  const PoseBuffer* current;
  const PoseBuffer* previous;
};

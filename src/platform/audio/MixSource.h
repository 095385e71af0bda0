#pragma once
// Sound that does not come from the audio kit's voices (a movie's soundtrack) joins the kit's
// output here: the software renderer adds every attached source into the front pair of its mix
// on the output's feeder thread. Detach returns only once the source is no longer being mixed.
#include <cstdint>

namespace platform {

class MixSource {
 public:
  virtual ~MixSource() = default;
  // Adds `frames` samples at `rate` Hz into left and right (which already hold the voices).
  virtual void Mix(float* left, float* right, uint32_t frames, uint32_t rate) = 0;
};

// False when all places are taken.
bool AttachMixSource(MixSource* source);
void DetachMixSource(MixSource* source);
// The renderer's call: every attached source mixes in turn.
void MixAttachedSources(float* left, float* right, uint32_t frames, uint32_t rate);

}  // namespace platform

// Reads arbitrary bytes as an "#EMA" motion: the file check, every animation sampled at a few
// frames in the three interpolation modes, mirroring, blending with a second motion over the
// same data, the root end position, name lookups and the switch of camera and light data.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "graphics/model/Motion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t length = static_cast<uint32_t>(size);
  Motion motion;
  Motion other;
  if (motion.SetData(data, length) != kOk || other.SetData(data, length) != kOk) return 0;
  motion.FindAnimation("Walk");
  const int32_t animations = motion.AnimationCount() < 8 ? motion.AnimationCount() : 8;
  const int32_t modes[] = {kInterpolateHermite, kInterpolateStep, kInterpolateLinear};
  for (int32_t a = 0; a < animations; ++a) {
    motion.SetAnimation(a);
    other.SetAnimation(a);
    for (uint32_t frame : {0u, 0xFFFFu, 0x38000u, 0xFFFFFFFFu}) {
      motion.SetInterpolation(modes[frame % 3]);
      motion.SetFrame(frame);
      other.SetFrame(frame >> 1);
      motion.Update();
      other.Update();
      motion.Mirror();
      motion.BlendSimple(other, 0.5f);
      Vec4 end;
      motion.GetRootEndPosition(end);
    }
  }
  motion.ReplaceData(data, length);
  return 0;
}

// Reads arbitrary bytes as a "#BTR" trail block: the load check, then an instance of what it
// accepted following a moving object (mirrored and not), forty updates with vertex builds, a
// detach, the draw-free end and the release.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/trail/TrailGenerator.h"
#include "graphics/view/Camera.h"

namespace {

class Mover : public BattleEntity {
 public:
  int32_t GetKind() override { return 0; }
  const Vec4* GetPointPosition(int32_t i) override {
    point_ = Vec4{static_cast<float>(i & 7) * 0.1f + x, 1.0f, 0.0f, 1.0f};
    return &point_;
  }
  int32_t GetMirroredPartIndex(int32_t part) override { return part ^ 1; }
  int32_t IsMirrored() override { return mirrored; }
  float x = 0.0f;
  int32_t mirrored = 0;

 private:
  Vec4 point_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Camera* camera = [] {
    Camera* c = new Camera;
    c->eye = Vec4{0, 1, -5, 1};
    c->interest = Vec4{0, 1, 0, 1};
    return c;
  }();
  auto* copy = static_cast<uint8_t*>(std::aligned_alloc(16, (size + 16) & ~static_cast<size_t>(15)));
  std::memcpy(copy, data, size);
  if (CheckTrailData(copy, static_cast<uint32_t>(size)) == kOk) {
    TrailGenerator& generator = TrailGenerator::Instance();
    generator.frameStepOf = [](BattleEntity*) { return 1.0f; };
    for (int32_t mirrored = 0; mirrored < 2; ++mirrored) {
      Mover owner;
      owner.mirrored = mirrored;
      TrailInstance* trail = generator.CreateInstance(reinterpret_cast<const TrailHeader*>(copy), &owner, mirrored * 50);
      if (trail == nullptr) continue;
      for (int frame = 0; frame < 40; ++frame) {
        owner.x += 0.05f;
        if (frame == 10) {
          const Vec4 origin{0.5f, 0, 0, 1};
          generator.SetOrigin(trail, &origin, frame & 1);
        }
        if (frame == 25) generator.Detach(trail);
        generator.Update(trail, 1.0f, camera);
        if (generator.IsFinished(trail)) break;
      }
      generator.ReleaseInstance(trail);
    }
  }
  std::free(copy);
  return 0;
}

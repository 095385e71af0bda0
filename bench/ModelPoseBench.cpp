// Per-frame costs of a posed character: sampling a skeletal motion of 48 nodes (translation and
// rotation tracks on every node, Hermite keys), mirroring and blending it with a second motion,
// and applying it to a model instance (node evaluation, a two-bone chain and skin matrices).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmoWriter.h"

namespace {

constexpr int kNodes = 48;
constexpr uint16_t kFrames = 60;

// A tree of 48 nodes: a spine of 8 with five limbs of 8 hanging off it.
datagen::SkeletonSpec Figure() {
  datagen::SkeletonSpec spec;
  for (int i = 0; i < kNodes; ++i) {
    // Node 0 is the root and nodes 1 to 7 continue the spine. Each multiple of 8 starts a limb
    // under spine node i / 8: node 8 hangs off 1, node 40 off 5, and node 9 off 8.
    const int16_t parent = i == 0 ? -1 : (i % 8 == 0 ? static_cast<int16_t>(i / 8) : i - 1);
    datagen::SkeletonNodeSpec node;
    node.name = "Node" + std::to_string(i);
    node.parent = parent;
    node.boneLength = 0.25f;
    node.bind = datagen::TranslationMatrix(0.25f, 0.0f, 0.0f);
    spec.nodes.push_back(node);
  }
  for (int i = 0; i < kNodes; ++i) {
    spec.mirrors.push_back({static_cast<int16_t>(i), {0, 1, 1}, {true, false, false}});
  }
  // Goal and Pole are appended as nodes 48 and 49 under the root. The two empty mirror entries
  // keep the mirror list as long as the node list.
  spec.nodes.push_back({"Goal", 0, 0, 0.0f, datagen::TranslationMatrix(0.3f, 0.2f, 0.0f)});
  spec.nodes.push_back({"Pole", 0, 0, 0.0f, datagen::TranslationMatrix(0.0f, 1.0f, 0.0f)});
  spec.mirrors.push_back({});
  spec.mirrors.push_back({});
  // The last two entries, kNodes and kNodes + 1, are the indices of the Goal and Pole nodes added
  // just above.
  spec.ik = {{0, 2, 0, 9, 9, 10, kNodes, kNodes + 1}};
  return spec;
}

datagen::Bytes Animation(float phase) {
  datagen::MotionFileSpec spec;
  spec.skeleton = Figure();
  datagen::AnimationSpec animation;
  animation.name = "Idle";
  animation.frameCount = kFrames;
  // Two components times three axes gives six tracks per node, 288 in all. These are the six per
  // node that the sampling benchmark counts.
  for (int16_t node = 0; node < kNodes; ++node) {
    for (uint8_t component = 0; component < 2; ++component) {
      for (uint8_t axis = 0; axis < 3; ++axis) {
        datagen::TrackSpec track;
        track.node = node;
        track.component = component;
        track.axis = axis;
        // Keys fall on frames 0, 6, ..., 54, ten in all, plus a closing key at frame 59. For frame
        // 6, node 1, axis 0: (42 + 3 + 0) % 11 = 1, so the value is phase + 1, scaled by 0.01 for
        // component 0.
        for (uint16_t frame = 0; frame < kFrames; frame += 6) {
          const float value = phase + static_cast<float>((frame * 7 + node * 3 + axis) % 11);
          track.keys.push_back({frame, component == 0 ? value * 0.01f : value, true, 0.5f, -0.5f});
        }
        track.keys.push_back({static_cast<uint16_t>(kFrames - 1), phase});
        animation.tracks.push_back(track);
      }
    }
  }
  spec.animations = {animation};
  return datagen::WriteEma(spec);
}

struct PoseScene {
  // Phases 0 and 3 give the two motions different values, so the blend mixes two distinct poses.
  PoseScene() : motionFile(Animation(0.0f)), otherFile(Animation(3.0f)) {
    datagen::ModelSpec model;
    model.skeleton = Figure();
    model.hasMeshList = false;
    modelFile = datagen::WriteEmo(model);
    motion.SetData(motionFile.data(), static_cast<uint32_t>(motionFile.size()));
    other.SetData(otherFile.data(), static_cast<uint32_t>(otherFile.size()));
    instance = ModelInstance::Create(modelFile.data(), static_cast<uint32_t>(modelFile.size()));
  }
  ~PoseScene() { instance->Delete(); }
  uint32_t NextFrame() {
    // Each call steps by 0x8000, half of 1 << 16, and wraps at 59 << 16 = 3866624. The sequence
    // therefore repeats every 118 calls, and the first call returns 0x8000, not 0.
    frame = (frame + 0x8000) % (static_cast<uint32_t>(kFrames - 1) << 16);
    return frame;
  }

  datagen::Bytes motionFile, otherFile, modelFile;
  Motion motion, other;
  ModelInstance* instance = nullptr;
  uint32_t frame = 0;
};

void BM_MotionSample48(benchmark::State& state) {
  PoseScene scene;
  for (auto _ : state) {
    scene.motion.SetFrame(scene.NextFrame());
    benchmark::DoNotOptimize(scene.motion.Update());
  }
  state.SetItemsProcessed(state.iterations() * kNodes * 6);
}
BENCHMARK(BM_MotionSample48);

void BM_MotionMirrorBlend48(benchmark::State& state) {
  PoseScene scene;
  for (auto _ : state) {
    const uint32_t frame = scene.NextFrame();
    scene.motion.SetFrame(frame);
    scene.other.SetFrame(frame);
    // Both motions are sampled at the same frame before other is mirrored, so Mirror acts on the
    // pose just sampled before the 0.3 blend.
    scene.motion.Update();
    scene.other.Update();
    scene.other.Mirror();
    benchmark::DoNotOptimize(scene.motion.BlendSimple(scene.other, 0.3f));
  }
}
BENCHMARK(BM_MotionMirrorBlend48);

void BM_ApplyAndCommit48(benchmark::State& state) {
  PoseScene scene;
  for (auto _ : state) {
    scene.motion.SetFrame(scene.NextFrame());
    scene.motion.Update();
    // Each timed iteration samples, applies and then commits, in that order.
    scene.instance->ApplyMotion(scene.motion);
    scene.instance->CommitPose();
  }
}
BENCHMARK(BM_ApplyAndCommit48);

}  // namespace

// Applies arbitrary bytes read as an "#EMA" motion to a model instance whose skeleton is another
// one: the motion's nodes are mapped to the model's by name (the remap), and the mapped pose is
// evaluated, mirrored and solved. The model is a fixed sample of the data writers whose node
// names overlap a sample motion's in another order, so patched motions reach the mapping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RecordingDevice.h"
#include "tools/datagen/EmoWriter.h"

namespace {

const datagen::Bytes& ModelFile() {
  static const datagen::Bytes file = [] {
    datagen::ModelSpec spec;
    spec.skeleton.nodes = {{"Root", -1, 0, 1.0f, datagen::IdentityMatrix()},
                           {"Spine", 0, 0, 1.0f, datagen::TranslationMatrix(0, 1, 0)},
                           {"Head", 1, 0, 0.5f, datagen::TranslationMatrix(0, 1, 0)},
                           {"ArmL", 1, 0, 1.0f, datagen::TranslationMatrix(1, 0, 0)},
                           {"HandL", 3, 0, 0.5f, datagen::TranslationMatrix(1, 0, 0)}};
    spec.skeleton.groups = {{"Upper", {1, 2, 3, 4}}};
    return datagen::WriteEmo(spec);
  }();
  return file;
}

ModelInstance* Instance() {
  static ModelInstance* instance = [] {
    auto* device = new platform::RecordingDevice();
    device->logCalls = false;
    Renderer::Instance().device = device;
    VertexDeclarationTable::Instance().CreateBuiltin();
    ModelInstance* made = ModelInstance::Create(ModelFile().data(),
                                                static_cast<uint32_t>(ModelFile().size()));
    if (made == nullptr) std::abort();
    return made;
  }();
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelInstance* instance = Instance();
  Motion motion;
  if (motion.SetData(data, static_cast<uint32_t>(size)) != kOk) return 0;
  const int32_t animations = motion.AnimationCount() < 4 ? motion.AnimationCount() : 4;
  for (int32_t a = 0; a < animations; ++a) {
    motion.SetAnimation(a);
    for (uint32_t frame : {0u, 0x18000u}) {
      motion.SetFrame(frame);
      motion.Update();
      instance->CommitPose();
      instance->ApplyMotion(motion);
      motion.Mirror();
      instance->ApplyMotion(motion);
      instance->EvaluateNodes();
      instance->SolveIk();
    }
  }
  instance->CommitPose();
  return 0;
}

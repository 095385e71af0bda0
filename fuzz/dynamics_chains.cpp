// Reads arbitrary bytes as a costume's "#BSR" dynamics block on a sample fighter's model (with
// its hair and belt nodes): the block check, the chains built with their names resolved against
// the skeleton, a reset, steps of several sizes with a force callback and an external force,
// following the bones and writing the strands back into the pose.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/chara/ScdChains.h"
#include "battle/chara/ScdParticle.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "io/EmbContainer.h"
#include "platform/video/RecordingDevice.h"
#include "tools/datagen/CharacterContent.h"

namespace {

ModelInstance* SampleModel() {
  static datagen::Bytes costume = datagen::BuildCharacterCostume(4, 0);
  platform::RecordingDevice* recording = new platform::RecordingDevice();
  recording->logCalls = false;
  Renderer::Instance().device = recording;
  VertexDeclarationTable::Instance().CreateBuiltin();
  const EmbContainer file(costume.data(), static_cast<uint32_t>(costume.size()));
  return ModelInstance::Create(file.ItemData(0), file.ItemSize(0));
}

void Breeze(ScdParticle* particle) { particle->force.x += 0.5f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ModelInstance* model = SampleModel();
  if (model == nullptr || size > (1u << 16)) return 0;
  // Every input starts from the bind pose, whatever the last one wrote back.
  for (int32_t i = 0; i < model->NodeCount(); ++i) model->Channels()[i].flags = 0;
  model->EvaluateNodes();
  std::vector<uint8_t> block(data, data + size);
  ScdChains chains(block.data(), static_cast<uint32_t>(block.size()), model);
  chains.SetForceCallback(&Breeze);
  chains.Reset();
  for (const Fixed step : {kFixedOne, kFixedOne / 2, Fixed{0}, -kFixedOne, FixedFromInt(3), kFixedOne}) {
    chains.Step(step);
  }
  chains.AddExternalForce(Vec4{0.0f, 2.0f, -1.0f, 0.0f});
  chains.Step(kFixedOne);
  chains.FollowBones();
  chains.ApplyToBones(0);
  chains.ApplyToBones(1);
  return 0;
}

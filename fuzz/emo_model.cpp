// Reads arbitrary bytes as an "#EMO" model on the recording device: the file check, model data
// with its buffers and declarations, an instance with its pose ring, evaluation of the nodes and
// the skeleton's IK records, skin matrices and name lookups.
#include <cstddef>
#include <cstdint>

#include "graphics/model/ModelInstance.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingDevice* device = [] {
    platform::RecordingDevice* recording = new platform::RecordingDevice();
    recording->logCalls = false;
    Renderer::Instance().device = recording;
    VertexDeclarationTable::Instance().CreateBuiltin();
    return recording;
  }();
  (void)device;
  ModelInstance* instance = ModelInstance::Create(data, static_cast<uint32_t>(size));
  if (instance == nullptr) return 0;
  instance->FindNode("Root");
  instance->CommitPose();
  instance->AdvancePose(kAdvanceSkeletal);
  instance->EvaluateNodes();
  instance->SolveIk();
  instance->CommitPose();
  Mat44 world;
  for (int32_t i = -1; i <= instance->NodeCount() && i < 64; ++i) {
    instance->GetNodeWorldMatrix(i, world);
  }
  instance->Delete();
  return 0;
}

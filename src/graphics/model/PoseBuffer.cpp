/*
 * Sizes, initializes and copies PoseBuffer blocks. One LayOut routine measures a buffer when given
 * none, and records section offsets in the header when given one. Because of this, Size and
 * InitPoseBuffer take their positions from the same sequence of Take calls. CopyPoseBuffer then
 * moves chosen sections between two buffers whose counts may differ.
 */
#include "graphics/model/PoseBuffer.h"

#include <algorithm>
#include <cstring>

#include "graphics/render/BlockLayout.h"

namespace {

// Sections in order: header, root, second root, world matrices, skin matrices, mesh words,
// material blocks. Returns the size; fills the offsets when `buffer` is given.
size_t LayOut(int32_t nodeCount, int32_t materialCount, int32_t meshCount, PoseBuffer* buffer) {
  // With a null base, BlockLayout only measures. Each offset is read from layout.Size() before its
  // section is taken, so each section starts where BlockLayout places it after the previous one.
  BlockLayout layout(buffer != nullptr ? reinterpret_cast<uint8_t*>(buffer) : nullptr);
  // The header is taken first, so every offset counts from the buffer's own start; this is how
  // Section resolves them.
  layout.Take(sizeof(PoseBuffer));
  const size_t root = layout.Size();
  layout.Take(sizeof(Mat44));
  const size_t secondRoot = layout.Size();
  layout.Take(sizeof(Mat44));
  const size_t world = layout.Size();
  layout.Take(sizeof(Mat44) * nodeCount);
  const size_t skin = layout.Size();
  layout.Take(sizeof(Mat44) * nodeCount);
  const size_t meshWords = layout.Size();
  layout.Take(sizeof(int32_t) * meshCount);
  const size_t materials = layout.Size();
  layout.Take(sizeof(MaterialOverrideBlock) * materialCount);
  // Offsets are stored only when a buffer is given; the total size is returned either way.
  if (buffer != nullptr) {
    buffer->rootOffset = static_cast<uint32_t>(root);
    buffer->secondRootOffset = static_cast<uint32_t>(secondRoot);
    buffer->worldOffset = static_cast<uint32_t>(world);
    buffer->skinOffset = static_cast<uint32_t>(skin);
    buffer->meshWordOffset = static_cast<uint32_t>(meshWords);
    buffer->materialOffset = static_cast<uint32_t>(materials);
  }
  return layout.Size();
}

}  // namespace

size_t PoseBuffer::Size(int32_t nodeCount, int32_t materialCount, int32_t meshCount) {
  return LayOut(nodeCount, materialCount, meshCount, nullptr);
}

void InitPoseBuffer(int32_t nodeCount, int32_t materialCount, PoseBuffer* buffer,
                    int32_t meshCount, int32_t owned) {
  LayOut(nodeCount, materialCount, meshCount, buffer);
  // Counts are set after LayOut, which writes only the offset fields.
  buffer->nodeCount = nodeCount;
  buffer->meshCount = meshCount;
  buffer->materialCount = materialCount;
  buffer->skinValid = 0;
  buffer->owned = owned;
  // MeshWords() and Materials() read the offsets just written, so LayOut must run before these two
  // clears.
  std::memset(buffer->MeshWords(), 0, sizeof(int32_t) * meshCount);
  std::memset(static_cast<void*>(buffer->Materials()), 0,
              sizeof(MaterialOverrideBlock) * materialCount);
}

void CopyPoseBuffer(const PoseBuffer& from, PoseBuffer& to, uint32_t flags) {
  // A copy onto itself returns at once without touching anything.
  if (&from == &to) return;
  // Each array copies the smaller count. For example, 40 source nodes into a 32-node target copy
  // 32 matrices, and a larger target keeps its extra entries.
  const int32_t nodes = std::min(from.nodeCount, to.nodeCount);
  if (flags & kPoseCopyRoot) to.Root() = from.Root();
  if (flags & kPoseCopySecondRoot) to.SecondRoot() = from.SecondRoot();
  if (flags & kPoseCopyWorld) std::copy(from.World(), from.World() + nodes, to.World());
  if (flags & kPoseCopySkin) {
    std::copy(from.Skin(), from.Skin() + nodes, to.Skin());
    // skinValid moves with the skin matrices even when the node counts differ.
    to.skinValid = from.skinValid;
  }
  if (flags & kPoseCopyMeshWords) {
    const int32_t meshes = std::min(from.meshCount, to.meshCount);
    std::copy(from.MeshWords(), from.MeshWords() + meshes, to.MeshWords());
  }
  if (flags & kPoseCopyMaterials) {
    const int32_t materials = std::min(from.materialCount, to.materialCount);
    std::copy(from.Materials(), from.Materials() + materials, to.Materials());
  }
}

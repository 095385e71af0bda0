/*
 * Builds one drawable instance of a shared ModelData in a single block: the instance object, a
 * ring of pose buffers, mesh instances, material indices, node states and channels, remap maps and
 * scratch. Creation takes the model data from a cache, and the constructor lays out the sections
 * with the same LayOutInstance used for measuring. CommitPose finishes the current pose.
 * AdvancePose, called before an edit, moves to the next ring slot and copies the last committed
 * pose into it. Delete frees the block and then drops the model reference.
 */
#include "graphics/model/ModelInstance.h"

#include <cstring>
#include <new>

#include "core/GlobalNew.h"
#include "graphics/render/BlockLayout.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelDataCache.h"

namespace {

// Sections after the instance object: three poses, mesh instances, material indices, node
// states, node channels, node maps, scratch.
struct InstanceSections {
  PoseBuffer* poses[ModelInstance::kRingSize];
  ModelMeshInstance* meshInstances;
  int32_t* materialIndices;
  NodeState* states;
  NodeChannel* channels;
  int16_t* maps;
  int16_t* scratch;
  size_t size;
};

InstanceSections LayOutInstance(const ModelData& model, uint8_t* block) {
  InstanceSections sections;
  BlockLayout layout(block);
  layout.Take(sizeof(ModelInstance));
  const size_t poseSize = PoseBuffer::Size(model.nodeCount, model.materialCount, model.meshCount);
  for (PoseBuffer*& pose : sections.poses) pose = static_cast<PoseBuffer*>(layout.Take(poseSize));
  sections.meshInstances =
      static_cast<ModelMeshInstance*>(layout.Take(sizeof(ModelMeshInstance) * model.meshCount));
  sections.materialIndices =
      static_cast<int32_t*>(layout.Take(sizeof(int32_t) * model.subPartTotal));
  sections.states = static_cast<NodeState*>(layout.Take(sizeof(NodeState) * model.nodeCount));
  sections.channels =
      static_cast<NodeChannel*>(layout.Take(sizeof(NodeChannel) * model.nodeCount));
  sections.maps = static_cast<int16_t*>(layout.Take(SkeletonRemapCache::MapBytes(model.nodeCount)));
  sections.scratch = static_cast<int16_t*>(layout.Take(sizeof(int16_t) * model.nodeCount));
  sections.size = layout.Size();
  return sections;
}

}  // namespace

size_t ModelInstance::GetBlockSize(const ModelData& model) {
  return LayOutInstance(model, nullptr).size;
}

ModelInstance* ModelInstance::Create(const void* emo, uint32_t size) {
  return CreateWithCache(emo, size, ModelDataCache::DefaultInstance());
}

ModelInstance* ModelInstance::CreateWithCache(const void* emo, uint32_t size,
                                              ModelDataCache& cache) {
  // A buffer without the header is rejected before the cache list is searched.
  if (!ModelData::HasHeader(emo, size)) return nullptr;
  ModelData* model = cache.Acquire(emo, size);
  if (model == nullptr) return nullptr;
  void* block = NewTagged(model->GetInstanceSize(), __FILE__, __LINE__);
  if (block == nullptr) {
    // Gives back the reference just acquired, so the model's count stays balanced.
    cache.Release(model);
    return nullptr;
  }
  return new (block) ModelInstance(model, &cache);
}

ModelInstance::ModelInstance(ModelData* model, ModelDataCache* cache)
    : model_(model), cache_(cache) {
  nodeCount_ = model->nodeCount;
  meshCount_ = model->meshCount;
  materialCount_ = model->materialCount;
  // The instance object sits at the start of its own block, so the sections follow it.
  LayOut(reinterpret_cast<uint8_t*>(this));
  current_ = 0;
  // -1 means no pose has been committed yet; GetPose then returns the current pose.
  previous_ = -1;
  beforePrevious_ = -1;
  filled_ = 0;
  committed_ = false;
  PointAtCurrentPose();
}

void ModelInstance::LayOut(uint8_t* block) {
  const InstanceSections sections = LayOutInstance(*model_, block);
  for (int32_t p = 0; p < kRingSize; ++p) {
    PoseBuffer* pose = sections.poses[p];
    poses_[p] = pose;
    InitPoseBuffer(nodeCount_, materialCount_, pose, meshCount_, 0);
    Mat44Identity(pose->Root());
    Mat44Identity(pose->SecondRoot());
    // Each pose starts at the bind pose, with roots set to identity.
    std::memcpy(pose->World(), model_->worldBinds, sizeof(Mat44) * nodeCount_);
    if (model_->skeleton.HasInverseBinds()) {
      std::memcpy(pose->Skin(), model_->worldBinds, sizeof(Mat44) * nodeCount_);
    }
  }
  meshInstances_ = sections.meshInstances;
  int32_t* indices = sections.materialIndices;
  for (int32_t m = 0; m < meshCount_; ++m) {
    ModelMeshInstance* mesh = new (&meshInstances_[m]) ModelMeshInstance();
    mesh->Init(&model_->meshes[m], indices);
    // Advances by each mesh's total, so the slices add up to the model's subPartTotal that was
    // used to size the section.
    indices += model_->meshes[m].subPartTotal;
  }
  states_ = sections.states;
  channels_ = sections.channels;
  std::memset(static_cast<void*>(states_), 0, sizeof(NodeState) * nodeCount_);
  std::memset(static_cast<void*>(channels_), 0, sizeof(NodeChannel) * nodeCount_);
  remapCache_.Init(false, &model_->skeleton, sections.maps);
  scratch_ = sections.scratch;
}

ModelInstance::~ModelInstance() {
  for (int32_t m = 0; m < meshCount_; ++m) meshInstances_[m].Clear();
  remapCache_.Release();
  for (PoseBuffer* pose : poses_) {
    if (pose != nullptr && pose->owned) ReleaseMemory(pose);
  }
}

void ModelInstance::Delete() {
  // Copied before the destructor runs, because the members are gone once the block is freed.
  ModelData* model = model_;
  ModelDataCache* cache = cache_;
  this->~ModelInstance();
  ReleaseMemory(this);
  cache->Release(model);
}

uint32_t ModelInstance::GetNodeChannelWord(int32_t index) const {
  // Returns 0 for an index outside the nodes or when there are no channels.
  if (channels_ == nullptr || !ValidNode(index)) return 0;
  return channels_[index].hasMotion;
}

int32_t ModelInstance::FindNode(const char* name) const {
  return SkeletonFindNode(model_->skeleton, name);
}

void ModelInstance::BindMaterials(const MaterialLookup* library) {
  for (int32_t m = 0; m < meshCount_; ++m) meshInstances_[m].BindMaterials(library);
}

void ModelInstance::PointAtCurrentPose() {
  PoseBuffer& pose = *poses_[current_];
  root_ = &pose.Root();
  secondRoot_ = &pose.SecondRoot();
  world_ = pose.World();
  skin_ = pose.Skin();
  meshWords_ = pose.MeshWords();
  materialBlocks_ = pose.Materials();
}

void ModelInstance::AdvancePose(int32_t copyFlags) {
  // Does nothing until a pose has been committed, so repeated edits between commits stay in one
  // pose.
  if (!committed_) return;
  beforePrevious_ = previous_;
  previous_ = current_;
  current_ = (current_ + 1) % ringSize_;
  PointAtCurrentPose();
  committed_ = false;
  // The skin matrices are not copied; CommitPose recomputes them.
  CopyPoseBuffer(*poses_[previous_], *poses_[current_],
                 static_cast<uint32_t>(copyFlags) & ~kPoseCopySkin);
}

void ModelInstance::CommitPose() {
  poses_[current_]->skinValid = ComputeSkinMatrices() ? 1 : 0;
  committed_ = true;
  if (filled_ < ringSize_) ++filled_;
  // On the first commit beforePrevious_ falls back to the current slot, so it never stays -1.
  beforePrevious_ = previous_ >= 0 ? previous_ : current_;
  previous_ = current_;
}

PoseBuffer* ModelInstance::GetPose(int32_t n) {
  if (filled_ == 0 || previous_ < 0) return poses_[current_];
  if (filled_ < 2 || n < 0) n = 0;
  if (n > filled_ - 1) n = filled_ - 1;
  // Counts n poses back from the last committed one, clamped to the filled range. For example, if
  // ringSize_ is 3 with previous_ 0, filled_ 3 and n 1, the result is slot (0-1+3)%3 = 2.
  return poses_[(previous_ - n + ringSize_) % ringSize_];
}

void ModelInstance::GetNodeWorldMatrix(int32_t index, Mat44& out) const {
  if (!ValidNode(index)) {
    // An invalid index yields the root matrix alone.
    out = *root_;
    return;
  }
  Mat44MultiplySafe(out, world_[index], *root_);
}

void ModelInstance::SetNodeWorldMatrix(int32_t index, const Mat44& m) {
  if (!ValidNode(index)) return;
  // The edit goes into a fresh copy of the committed pose, not into the committed one itself.
  AdvancePose(kAdvanceNodeEdit);
  Mat44MultiplySafe(world_[index], m, *secondRoot_);
}

void ModelInstance::SetNodeVisible(int32_t index, bool visible) {
  if (!ValidNode(index)) return;
  AdvancePose(kAdvanceNodeEdit);
  for (int32_t m = 0; m < meshCount_; ++m) {
    const ModelMesh& mesh = model_->meshes[m];
    // Only meshes whose first variant sits on this node are affected: 0 shows a mesh and -1 hides
    // it.
    if (mesh.variantCount > 0 && mesh.variants[0].node == index) meshWords_[m] = visible ? 0 : -1;
  }
}

int32_t ModelInstance::IsNodeVisible(int32_t index) const {
  if (!ValidNode(index)) return 0;
  for (int32_t m = 0; m < meshCount_; ++m) {
    const ModelMesh& mesh = model_->meshes[m];
    // Returns 1 if any mesh tied to the node is shown, and 0 when no mesh is tied to it.
    if (mesh.variantCount > 0 && mesh.variants[0].node == index && meshWords_[m] >= 0) return 1;
  }
  return 0;
}

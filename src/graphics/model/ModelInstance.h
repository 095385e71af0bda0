#pragma once
// A drawn copy of a model. One block holds the instance, three poses used as a ring (the current
// pose and the two before it: drawing commands of the last frames still point into them, and
// velocity effects read the previous one), the per-mesh material indices, the per-node channel
// records that motions write and the state records that evaluation fills, and the node-map cache
// for motions of other skeletons.
//
// Per frame: a motion is applied (ApplyMotion opens a new pose, copies what the motion does not
// write from the last one and evaluates the nodes), direct node edits may follow, and CommitPose
// computes the skin matrices once before drawing.
#include <cstddef>
#include <cstdint>

#include "core/Mat44.h"
#include "graphics/model/DrawnPart.h"
#include "graphics/model/ModelMeshInstance.h"
#include "graphics/model/NodeChannel.h"
#include "graphics/model/PoseBuffer.h"
#include "graphics/model/SkeletonFormat.h"
#include "graphics/model/SkeletonRemap.h"

class MaterialLookup;
class ModelData;
class RenderCore;
class ModelDataCache;
class Motion;

// Copy flags the pose ring is advanced with.
constexpr int32_t kAdvanceSkeletal = -13;  // all but the world and skin matrices
constexpr int32_t kAdvanceMaterial = -33;  // all but the material blocks
constexpr int32_t kAdvanceNodeEdit = 0x3F;

class ModelInstance {
 public:
  static constexpr int32_t kRingSize = 3;
  static constexpr float kBoundRadius = 1.5f;

  // An instance over the default cache's model data; null for data without the "#EMO" header,
  // a file that fails its check, or when memory runs out.
  static ModelInstance* Create(const void* emo, uint32_t size);
  static ModelInstance* CreateWithCache(const void* emo, uint32_t size, ModelDataCache& cache);
  static size_t GetBlockSize(const ModelData& model);

  // Destroys the instance, frees its block and drops its reference on the model data in the
  // cache it was acquired from.
  virtual void Delete();
  // The second word of node i's channel record (has-motion), 0 without channel records.
  virtual uint32_t GetNodeChannelWord(int32_t index) const;

  // Node index by name, compared without regard to case, or -1.
  int32_t FindNode(const char* name) const;
  // Material indices of every mesh's sub-parts from the library (-1 for all without one).
  void BindMaterials(const MaterialLookup* library);

  // Opens a new pose when the current one was committed: the ring moves on and the sections
  // selected by copyFlags (never the skin matrices) are carried over from the last pose.
  void AdvancePose(int32_t copyFlags);
  // Computes the skin matrices and marks the current pose committed.
  void CommitPose();
  // The pose n frames before the last committed one (the current pose before any commit); n is
  // clamped to what the ring holds.
  PoseBuffer* GetPose(int32_t n);
  // out = world matrix i of the current pose x its root matrix. An index outside the skeleton
  // gives the root matrix.
  void GetNodeWorldMatrix(int32_t index, Mat44& out) const;
  // Opens a new pose for a direct edit, then world matrix i = m x the second root matrix.
  void SetNodeWorldMatrix(int32_t index, const Mat44& m);
  // Opens a new pose for a direct edit, then shows (variant 0) or hides (-1) every mesh whose first
  // variant is placed by node i: the node's visibility. An index outside the skeleton does nothing.
  void SetNodeVisible(int32_t index, bool visible);
  // 1 when some mesh placed by node i draws in the current pose, else 0.
  int32_t IsNodeVisible(int32_t index) const;

  // Drawing (ModelInstanceDraw.cpp). Draw commits the pose when needed and renders the current
  // and the previous pose into the core's current context (the Renderer's by default). Render
  // returns 0 when the frustum test culled the whole model, else 1. RenderSimple draws with
  // the "SimpleDif_W" program and without materials.
  void Draw();
  void Draw(RenderCore& core);
  int32_t Render(RenderCore& core, const PosePair& poses);
  int32_t RenderSimple(RenderCore& core, const PosePair& poses);

  // Applies a sampled motion: skeletal motions (kind 0) pose the nodes, material motions
  // (kind 3) fill the material blocks; returns 0 then. Other kinds change nothing and return
  // their kind; a motion without animation returns 0.
  int32_t ApplyMotion(const Motion& motion);

  // Pose evaluation (ModelInstancePose.cpp, ModelInstanceIk.cpp).
  void ApplySkeletalMotion(const Motion& motion);
  void EvaluateNodes();
  int32_t EvaluateNode(int32_t index);
  void SolveIk();
  bool ComputeSkinMatrices();

  const ModelData& Model() const { return *model_; }
  int32_t NodeCount() const { return nodeCount_; }
  int32_t MeshCount() const { return meshCount_; }
  int32_t MaterialCount() const { return materialCount_; }
  PoseBuffer& CurrentPose() { return *poses_[current_]; }
  const PoseBuffer& CurrentPose() const { return *poses_[current_]; }
  PoseBuffer* Pose(int32_t ringIndex) { return poses_[ringIndex]; }
  int32_t CurrentIndex() const { return current_; }
  int32_t PreviousIndex() const { return previous_; }
  int32_t FilledCount() const { return filled_; }
  bool IsCommitted() const { return committed_; }
  bool IsDriven() const { return driven_; }
  Mat44& Root() { return *root_; }
  Mat44& SecondRoot() { return *secondRoot_; }
  Mat44* WorldMatrices() { return world_; }
  const Mat44* WorldMatrices() const { return world_; }
  Mat44* SkinMatrices() { return skin_; }
  int32_t* MeshWords() { return meshWords_; }
  MaterialOverrideBlock* MaterialBlocks() { return materialBlocks_; }
  NodeChannel* Channels() { return channels_; }
  const NodeChannel* Channels() const { return channels_; }
  NodeState* States() { return states_; }
  const NodeState* States() const { return states_; }
  ModelMeshInstance& MeshInstance(int32_t mesh) { return meshInstances_[mesh]; }
  SkeletonRemapCache& RemapCache() { return remapCache_; }
  float BoundRadius() const { return boundRadius_; }
  float BoundRadiusSquared() const { return boundRadiusSquared_; }
  void SetBoundRadius(float radius) {
    boundRadius_ = radius;
    boundRadiusSquared_ = radius * radius;
  }

 protected:
  ModelInstance(ModelData* model, ModelDataCache* cache);
  virtual ~ModelInstance();

 private:
  void LayOut(uint8_t* block);
  void PointAtCurrentPose();
  bool ValidNode(int32_t index) const { return index >= 0 && index < nodeCount_; }

  // Evaluation helpers (ModelInstancePose.cpp, ModelInstanceIk.cpp).
  void EnsureEvaluated(int32_t index);
  void ComputeNode(int32_t index);
  void ReevaluateChildren(int32_t index);
  void SolveAim(const IkChainRecord& record);
  void SolveTwoBone(const IkChainRecord& record);
  void SolveBlend(const IkBlendRecord& record);
  void StoreSolvedNode(int32_t index);
  void CopyMaterialBlocks(const Motion& motion);

  ModelData* model_ = nullptr;
  ModelDataCache* cache_ = nullptr;
  PoseBuffer* poses_[kRingSize] = {};
  ModelMeshInstance* meshInstances_ = nullptr;
  NodeState* states_ = nullptr;
  NodeChannel* channels_ = nullptr;
  int16_t* scratch_ = nullptr;  // one entry per node, for walks without recursion
  SkeletonRemapCache remapCache_;
  Mat44* root_ = nullptr;
  Mat44* secondRoot_ = nullptr;
  Mat44* world_ = nullptr;
  Mat44* skin_ = nullptr;
  int32_t* meshWords_ = nullptr;
  MaterialOverrideBlock* materialBlocks_ = nullptr;
  int32_t nodeCount_ = 0;
  int32_t meshCount_ = 0;
  int32_t materialCount_ = 0;
  int32_t current_ = 0;
  int32_t previous_ = -1;
  int32_t beforePrevious_ = -1;
  int32_t ringSize_ = kRingSize;
  int32_t filled_ = 0;
  float boundRadius_ = kBoundRadius;
  float boundRadiusSquared_ = kBoundRadius * kBoundRadius;
  bool committed_ = false;
  bool driven_ = false;
};

// The two draw functions for callers that choose per draw: Render, then RenderSimple.
using ModelDrawFunction = int32_t (*)(ModelInstance& instance, RenderCore& core,
                                      const PosePair& poses);
extern ModelDrawFunction const kModelDrawFunctions[2];

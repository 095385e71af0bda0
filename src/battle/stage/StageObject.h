#pragma once
// Everything a stage shows: a posed model with its material set and textures, an optional
// second ("shadow") model, a motion with cross-fades, a place in the stage, attributes that
// select how it is drawn and animated, and, for figures, head look-at toward the fighters,
// blinking and swinging bones. An object can be held by another and then follows a node of its
// holder, which updates it.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Random.h"
#include "core/Vec4.h"
#include "battle/stage/StageReactionSet.h"

class MaterialLibrary;
class ModelInstance;
class Motion;
class StageColiVolume;
class StageManager;
class TextureList;

// Attribute bits.
constexpr uint32_t kObjLoop = 0x1;
constexpr uint32_t kObjUpdate = 0x2;
constexpr uint32_t kObjMerge = 0x4;
constexpr uint32_t kObjLookAt = 0x8;
constexpr uint32_t kObjBlink = 0x10;
constexpr uint32_t kObjBillboard = 0x20;
constexpr uint32_t kObjRotateTrace = 0x40;
constexpr uint32_t kObjLighting = 0x100;
constexpr uint32_t kObjCastShadow = 0x200;
constexpr uint32_t kObjReflect = 0x400;
constexpr uint32_t kObjRefract = 0x800;
constexpr uint32_t kObjThroughRender = 0x1000;
constexpr uint32_t kObjRenderVelocity = 0x2000;
constexpr uint32_t kObjSkinning = 0x4000;
constexpr uint32_t kObjTexOffset = 0x8000;
constexpr uint32_t kObjMergeLights = 0x10000;
constexpr uint32_t kObjColorOffset = 0x20000;
constexpr uint32_t kObjNoDepthTest = 0x100000;
constexpr uint32_t kObjNoDepthWrite = 0x200000;
constexpr uint32_t kObjInvisible = 0x80000000u;
constexpr uint32_t kObjDefaultAttributes = 0x10103;

// State bits.
constexpr uint32_t kObjWorldDirty = 0x1;
constexpr uint32_t kObjPoseDirty = 0x2;
constexpr uint32_t kObjCrossfade = 0x10;
constexpr uint32_t kObjCrossfadeSource = 0x20;

// Object groups.
constexpr uint32_t kGroupBase = 1;
constexpr uint32_t kGroupGallery = 2;
constexpr uint32_t kGroupObject = 4;
constexpr uint32_t kGroupEffect = 8;

// Draw kinds.
enum StageDrawKind : int32_t {
  kDrawMain = 0, kDrawShadow = 1, kDrawReflection = 2, kDrawRefraction = 3, kDrawVelocity = 4,
};

struct StageSwingBone {
  Vec4 rest;      // Euler angles of the bone relative to its "SWG_" parent at rest
  Vec4 velocity;
  int32_t node;
  float angleX;
  float angleZ;
};

struct StageLookAt {
  Mat44 savedNeck;
  Mat44 savedHead;
  Vec4 angles;  // smoothed pitch, yaw
  int32_t chest = -1;
  int32_t neck = -1;
  int32_t head = -1;
  int32_t eye = -1;
  float weight = 0;
  float blinkTimer = 0;
  int32_t blinkState = -1;
};

// The stage the objects live in: the base matrices, the camera, the characters and the frame
// step. Tests give their own.
class StageObjectWorld {
 public:
  virtual ~StageObjectWorld() = default;
  virtual const Mat44& BaseMatrix() = 0;
  virtual const Mat44& InverseBaseMatrix() = 0;
  virtual uint32_t DrawMask() = 0;
  virtual float FrameStep() = 0;
  // The look-at target: the average of the characters' point 3; false without characters.
  virtual bool LookTarget(Vec4* out) = 0;
  // false without a camera.
  virtual bool CameraEyeInterest(Vec4* eye, Vec4* interest) = 0;
  virtual Vec4 BattleBasePosition() = 0;
  virtual class StageTexturePool* TexturePool() = 0;
  // The frame's signals, round state, combo count and frame step for the reaction sets.
  virtual StageReactionInputs ReactionInputs() { return StageReactionInputs{}; }
  // The stage's force fields of the STAGE group at a world position (wind on swinging cloth);
  // zero without forces. Called from the object jobs, so it must only read.
  virtual Vec4 StageForceAt(const Vec4&) { return Vec4{0, 0, 0, 0}; }
};

class StageObject {
 public:
  StageObject(StageObjectWorld* world, uint32_t seed);
  virtual ~StageObject();
  StageObject(const StageObject&) = delete;
  StageObject& operator=(const StageObject&) = delete;

  // Data of the stage pack (sizes bound the readers). A different pointer drops what was made
  // from the old one.
  void SetModelData(const void* data, uint32_t size);
  void SetMaterialData(const void* data, uint32_t size);
  void SetMotionData(const void* data, uint32_t size);
  void SetTextureData(const void* data, uint32_t size, uint32_t key);
  void SetShadowModelData(const void* data, uint32_t size);
  void SetShadowTextureData(const void* data, uint32_t size, uint32_t key);
  void CreateAll();
  void Create();
  void CreateShadow();
  void ReleaseResources();

  void Update();
  void UpdatePose();
  void UpdateWorldMatrix();
  void Restart();
  void Draw(int32_t kind, uint32_t drawFlags, uint32_t groupMask);

  void SetMotionIndex(int32_t index, int32_t forceMerge);
  void SetMotionFrame(float frame, int32_t merge);
  void SetMotionSpeed(float speed) { motionSpeed_ = speed; }
  int32_t GetMotionIndex() const { return motionIndex_; }
  float GetMotionFrame() const { return motionFrame_; }
  float GetMotionSpeed() const { return motionSpeed_; }
  // Frame count - 1 of the current animation; 0 without motion, -1 without an animation.
  int32_t GetMotionFrameMax() const;
  int32_t FindAnimation(const char* name) const;

  const char* GetName() const { return name_; }
  void SetName(const char* text);
  const Vec4& GetPosition() const { return position_; }
  const Vec4& GetRotation() const { return rotation_; }
  void SetPosition(const Vec4& p);
  void SetRotation(const Vec4& r);
  uint32_t GetAttributes() const { return attributes_; }
  // Captures the look-at start pose when the look-at bit changes.
  void SetAttributes(uint32_t attributes);
  void SetAttributesRaw(uint32_t attributes) { attributes_ = attributes; }
  void SetLookAtSide(int32_t side) { lookAtSide_ = side; }
  int32_t GetLookAtSide() const { return lookAtSide_; }
  void CaptureLookAt();
  void SetScale(float scale);
  float GetScale() const { return scale_; }
  uint32_t GetGroupMask() const { return groupMask_; }
  void SetGroupMask(uint32_t mask) { groupMask_ = mask; }
  uint32_t GetState() const { return state_; }
  void SetTexOffset(float u, float v) { texOffset_[0] = u; texOffset_[1] = v; }
  void SetColorOffset(int32_t index, const Vec4& color);
  const Vec4& GetColorOffset(int32_t index) const { return colorOffsets_[index & 3]; }
  float GetCrossfadeFactor() const { return crossfade_; }

  ModelInstance* GetModel() const { return model_; }
  ModelInstance* GetShadowModel() const { return shadowModel_; }
  MaterialLibrary* GetMaterials() const { return materials_; }
  TextureList* GetTextures() const { return textures_; }
  Motion* GetMotion() const { return motion_; }
  int32_t GetTrsNode() const { return trsNode_; }
  const StageLookAt& GetLookAt() const { return look_; }
  int32_t GetSwingBoneCount() const { return swingCount_; }
  const StageSwingBone* GetSwingBones() const { return swing_; }
  Random& GetRandom() { return random_; }

  // The object's reactions to the fight (owned; replaced sets are deleted) and the word that
  // lets them run.
  StageReactionSet* GetReactionSet() const { return reactionSet_; }
  void SetReactionSet(StageReactionSet* set);
  int32_t GetReactionsEnabled() const { return reactionsEnabled_; }
  void SetReactionsEnabled(int32_t enabled) { reactionsEnabled_ = enabled; }

  // Collision volumes bound to the object, rebuilt after its pose and removed with it.
  void AttachVolume(StageColiVolume* volume);
  // Unlinks the volume; null when it is not in the object's list.
  StageColiVolume* DetachVolume(StageColiVolume* volume);
  StageColiVolume* GetFirstVolume() const { return firstVolume_; }

  // Holding: the holder updates this object after itself, and its hold node carries it.
  StageObject* GetHolder() const { return holder_; }
  int32_t GetHoldNode() const { return holdNode_; }

  // List links and the hold chain belong to the object manager.
  StageObject* listPrev = nullptr;
  StageObject* listNext = nullptr;
  StageObject* updatePrev = nullptr;
  StageObject* updateNext = nullptr;
  StageObject* firstHeld = nullptr;
  StageObject* nextHeld = nullptr;
  StageObject* holder_ = nullptr;
  int32_t holdNode_ = -1;
  Mat44 holdMatrix;
  uint32_t handle = 0;

 private:
  void StartCrossfade();
  void ApplyScale(ModelInstance* model);
  void SetUpSwingBones();
  void UpdateSwingBones(float step);
  void UpdateLookAt(float step);
  void UpdateBlink(float step);
  void TurnTowardCentre(const Mat44& parent);
  void TurnTowardCamera(const Mat44& parent);
  void DrawModel(uint32_t drawFlags);

  StageObjectWorld* world_;
  const void* modelData_ = nullptr;
  uint32_t modelSize_ = 0;
  const void* materialData_ = nullptr;
  uint32_t materialSize_ = 0;
  const void* textureData_ = nullptr;
  uint32_t textureSize_ = 0;
  const void* motionData_ = nullptr;
  uint32_t motionSize_ = 0;
  const void* shadowModelData_ = nullptr;
  uint32_t shadowModelSize_ = 0;
  const void* shadowTextureData_ = nullptr;
  uint32_t shadowTextureSize_ = 0;
  uint32_t textureKey_ = 0;
  uint32_t shadowTextureKey_ = 0;
  char name_[32] = {};
  uint32_t state_ = 0;
  uint32_t attributes_ = kObjDefaultAttributes;
  uint32_t groupMask_ = kGroupObject;
  ModelInstance* model_ = nullptr;
  Motion* motion_ = nullptr;
  Motion* crossfadeMotion_ = nullptr;
  MaterialLibrary* materials_ = nullptr;
  TextureList* textures_ = nullptr;
  ModelInstance* shadowModel_ = nullptr;
  TextureList* shadowTextures_ = nullptr;
  Vec4 position_ = {0, 0, 0, 0};
  Vec4 rotation_ = {0, 0, 0, 0};
  float scale_ = 1.0f;
  int32_t motionIndex_ = -1;
  float motionFrame_ = 0;
  float motionSpeed_ = 1.0f;
  int32_t trsNode_ = -1;
  float lightRadius_ = 1.0f;
  float texOffset_[2] = {0, 0};
  Vec4 colorOffsets_[4] = {};
  float crossfade_ = 0;
  int32_t lookAtSide_ = -1;
  StageLookAt look_;
  StageColiVolume* firstVolume_ = nullptr;
  StageColiVolume* lastVolume_ = nullptr;
  int32_t swingCount_ = 0;
  StageSwingBone* swing_ = nullptr;
  Random random_;
  StageReactionSet* reactionSet_ = nullptr;
  int32_t reactionsEnabled_ = 1;
};

// Rotation of a matrix as Euler angles about X, then Y, then Z (radians).
Vec4 MatrixToEulerXYZ(const Mat44& m);
// Rigid blend of two frames: rows 0 and 1 and the translation lerped, then re-orthonormalised.
void Mat44BlendRigid(Mat44& out, const Mat44& a, const Mat44& b, float w);
// The node's children (and their siblings, recursively) keep their relation to the node when it
// moves from oldParent to newParent.
void PropagateNodeMatrices(ModelInstance& model, const Mat44& newParent, const Mat44& oldParent, int32_t firstChild);

// Construction, setup from the data files, round start and reset, and release of a character.
#include <cstring>
#include <new>

#include <initializer_list>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CollisionBoxPool.h"
#include "battle/chara/OptionPropSet.h"
#include "core/GlobalNew.h"
#include "core/Result.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/resource/TextureList.h"
#include "io/EmbContainer.h"
#include "sound/SoundManager.h"

namespace {

// Script entry whose last motion frame gives the standing height (point 30 above point 28).
constexpr int32_t kReferencePoseEntry = 48;
// Bound on the voice cue-sheet slot checked before unloading.
constexpr int32_t kCueSheetSlots = 32;

// A model block is used only with the "#EMO" magic and the version word -2.
bool IsModelBlock(const void* block, uint32_t size) {
  if (block == nullptr || size < 6) return false;
  const auto* bytes = static_cast<const uint8_t*>(block);
  uint16_t version;
  std::memcpy(&version, bytes + 4, 2);
  // The 16-bit version at bytes 4..5 must read 0xFFFE.
  return std::memcmp(bytes, "#EMO", 4) == 0 && version == 0xFFFE;
}

ModelInstance* CreateModel(const CharacterDataBlocks& blocks, int32_t index) {
  if (!IsModelBlock(blocks.Get(index), blocks.Size(index))) return nullptr;
  return ModelInstance::Create(blocks.Get(index), blocks.Size(index));
}

// A library bound to a material block, its model's sub-parts resolved in it; null without block.
MaterialLibrary* CreateMaterials(const CharacterDataBlocks& blocks, int32_t index, ModelInstance* model) {
  if (blocks.Get(index) == nullptr) return nullptr;
  MaterialLibrary* library = MaterialLibrary::Create();
  if (library == nullptr) return nullptr;
  library->Bind(blocks.Get(index), blocks.Size(index));
  if (model != nullptr) model->BindMaterials(library);
  return library;
}

// Releases, deletes and nulls the pointer, so a second call does nothing.
void DeleteMaterials(MaterialLibrary*& library) {
  if (library != nullptr) {
    library->Release();
    delete library;
  }
  library = nullptr;
}

Motion* CreateMotion(const void* data, uint32_t size) {
  if (data == nullptr) return nullptr;
  Motion* motion = Motion::Create();
  if (motion == nullptr) return nullptr;
  // A motion that rejects its data is deleted, and the caller gets null.
  if (motion->SetData(data, size) != kOk) {
    motion->Delete();
    return nullptr;
  }
  return motion;
}

void DeleteMotion(Motion*& motion) {
  if (motion != nullptr) motion->Delete();
  motion = nullptr;
}

void DeleteModel(ModelInstance*& model) {
  if (model != nullptr) model->Delete();
  model = nullptr;
}

// The motion id of the first layer-0 element of the first motion track of an entry, or -1.
int32_t FirstLayerZeroMotion(const void* script, int32_t entryIndex) {
  const ScriptEntryHeader* entry = GetScriptEntry(script, entryIndex);
  if (entry == nullptr || entry->trackTableOffset == 0) return -1;
  const auto* tracks = reinterpret_cast<const ScriptTrack*>(
      reinterpret_cast<const uint8_t*>(entry) + entry->trackTableOffset);
  for (int32_t t = 0; t < entry->trackCount; ++t) {
    if ((tracks[t].kind & 0xFF) != kTrackMotion) continue;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(&tracks[t]) + tracks[t].dataOffset;
    for (int32_t j = 0; j < tracks[t].rangeCount; ++j) {
      ScriptMotionElement element;
      std::memcpy(&element, data + j * sizeof element, sizeof element);
      if (element.layer == 0) return element.motion;
    }
    // Only the first motion track is examined; if it has no layer-0 element, the result is -1 even
    // when later tracks have one.
    return -1;
  }
  return -1;
}

const BattlePlayerSetup* PlayerBlock(const BattleSetup* setup, int32_t player) {
  // Null outside 0..kBattleMaxPlayers-1, or without a setup.
  if (setup == nullptr || player < 0 || player >= kBattleMaxPlayers) return nullptr;
  return &setup->players[player];
}

}  // namespace

BattleCharacter::BattleCharacter(int32_t playerIndex) : playerIndex_(playerIndex) {
  dataBlocks_.Clear();
  for (int32_t i = 0; i < kBodyPointCount; ++i) modelBones_[i] = motionBones_[i] = -1;
  for (int32_t& group : nodeGroups_) group = -1;
  for (int32_t& node : gimmickNodes_) node = -1;
  for (Vec4& limit : lookAtLimits_) limit = Vec4{};
  ClearSpecialBlock();
  // A null start takes the full-clear path, forgetting data blocks, identity and props.
  ResetForRound(nullptr);
}

BattleCharacter::~BattleCharacter() { ReleaseResources(); }

int32_t BattleCharacter::Setup(const BattleSetup* setup) {
  const BattlePlayerSetup* own = PlayerBlock(setup, playerIndex_);
  if (own == nullptr) return kErrInvalid;
  characterId_ = own->characterId;
  costume_ = own->costume;
  colour_ = own->colour;
  characterParams_ = GetCharacterParamRow(characterId_);
  costumeParams_ = GetCostumeFlags(characterParams_, costume_);

  CharacterDataManager* data = CharacterDataManager::Instance();
  data->GetBlocks(&dataBlocks_, characterId_, costume_, colour_);

  const int32_t voiceSize = dataBlocks_.VoiceSize();
  // The voice sheet is loaded only with data and a positive size.
  if (dataBlocks_.Get(kBlockVoiceData) != nullptr && voiceSize > 0) {
    SoundManager::LoadCueSheet(GetVoiceSheetSlot(), dataBlocks_.Get(kBlockVoiceData),
                               static_cast<uint32_t>(voiceSize));
  }

  // Both players' script blocks: a character plays its opponent's scripts while thrown.
  for (int32_t i = 0; i < 2; ++i) {
    const BattlePlayerSetup* block = PlayerBlock(setup, i);
    // Only players below playerCount get a script player; a player without one keeps null.
    if (block == nullptr || i >= setup->playerCount) continue;
    CharacterDataBlocks blocks;
    if (i == playerIndex_) blocks = dataBlocks_;
    else data->GetBlocks(&blocks, block->characterId, block->costume, block->colour);
    // On allocation failure the slot stays null and Bind is skipped.
    scriptPlayers_[i] = new (std::nothrow) ActionScriptPlayer();
    if (scriptPlayers_[i] != nullptr) {
      scriptPlayers_[i]->Bind(blocks.Get(kBlockActionScript), this, blocks.Size(kBlockActionScript));
    }
    if (i != playerIndex_) {
      opponentMotions_[i] = CreateMotion(blocks.Get(kBlockMotionSet0), blocks.Size(kBlockMotionSet0));
    }
  }
  // Players 2 and above have no active script player.
  scriptPlayer_ = playerIndex_ < 2 ? scriptPlayers_[playerIndex_] : nullptr;

  mainModel_ = CreateModel(dataBlocks_, kBlockMainModel);
  secondModel_ = CreateModel(dataBlocks_, kBlockSecondModel);
  thirdModel_ = CreateModel(dataBlocks_, kBlockThirdModel);
  attachmentModels_[0] = CreateModel(dataBlocks_, kBlockAttachment0);
  attachmentModels_[1] = CreateModel(dataBlocks_, kBlockAttachment1);
  // Materials come after the models, so each library can be bound into its model.
  mainMaterials_ = CreateMaterials(dataBlocks_, kBlockMainMaterials, mainModel_);
  thirdMaterials_ = CreateMaterials(dataBlocks_, kBlockThirdMaterials, thirdModel_);

  const void* pack = dataBlocks_.Get(kBlockTextures);
  const void* secondPack = dataBlocks_.Get(kBlockSecondTextures);
  const bool hasPack = EmbHasMagic(pack, dataBlocks_.Size(kBlockTextures)) != 0;
  const bool hasSecond = EmbHasMagic(secondPack, dataBlocks_.Size(kBlockSecondTextures)) != 0;
  // A texture list exists only when at least one pack has the container magic; the second pack is
  // appended after the first.
  if (hasPack || hasSecond) {
    textureList_ = TextureList::Create();
    if (textureList_ != nullptr && hasPack) {
      textureList_->AddPackEntries(pack, dataBlocks_.Size(kBlockTextures), 0);
    }
    if (textureList_ != nullptr && hasSecond) {
      textureList_->AppendPackEntries(secondPack, dataBlocks_.Size(kBlockSecondTextures));
    }
  }

  // Every own-motion slot gets its own Motion over the same block.
  for (Motion*& motion : ownMotions_) {
    motion = CreateMotion(dataBlocks_.Get(kBlockMotionSet0), dataBlocks_.Size(kBlockMotionSet0));
  }
  motionSet1_ = CreateMotion(dataBlocks_.Get(kBlockMotionSet1), dataBlocks_.Size(kBlockMotionSet1));
  motionSet2_ = CreateMotion(dataBlocks_.Get(kBlockMotionSet2), dataBlocks_.Size(kBlockMotionSet2));
  currentMotion_ = ownMotions_[0];

  LookUpBones();
  // Pose order matters: entry 48 sets the standing height, then entry 0 leaves the final points
  // and reference heights (point 3, point 1, half of point 1). A pose that cannot be built leaves
  // the points unchanged.
  ComputeReferencePose(kReferencePoseEntry);
  Vec4Set(standingHeight_, 0.0f, points_[30].y - points_[28].y, 0.0f, 1.0f);
  ComputeReferencePose(0);
  referenceHeights_[0] = points_[3].y;
  referenceHeights_[1] = points_[1].y;
  referenceHeights_[2] = points_[1].y * 0.5f;

  for (int32_t i = 0; i < kLookAtLimitCount; ++i) lookAtLimits_[i] = LookAtLimits()[i];
  lookAtBones_ = modelBones_;

  // Box pools, dynamics and props come last and rely on the bones and points found above.
  CreateBoxPools();
  CreateDynamics();
  BuildProps();
  return kOk;
}

void BattleCharacter::LookUpBones() {
  const Skeleton* modelSkeleton = mainModel_ != nullptr ? &mainModel_->Model().skeleton : nullptr;
  const Skeleton* motionSkeleton = currentMotion_ != nullptr ? &currentMotion_->GetSkeleton() : nullptr;
  for (int32_t i = 0; i < kBodyPointCount; ++i) {
    // A bone is -1 when its skeleton is missing or lacks the node.
    modelBones_[i] = modelSkeleton ? SkeletonFindNode(*modelSkeleton, BodyPointBone(i)) : -1;
    motionBones_[i] = motionSkeleton ? SkeletonFindNode(*motionSkeleton, BodyPointBone(i)) : -1;
  }
  const BodyPointFallback* fallbacks = BodyPointFallbacks();
  // Fallbacks apply in table order: a point without its own bone takes its source's, and a source
  // filled only by a later pair stays -1.
  for (int32_t f = 0; f < kBodyPointFallbackCount; ++f) {
    const BodyPointFallback& pair = fallbacks[f];
    if (modelBones_[pair.point] < 0) modelBones_[pair.point] = modelBones_[pair.source];
    if (motionBones_[pair.point] < 0) motionBones_[pair.point] = motionBones_[pair.source];
  }
  for (int32_t g = 0; g < kNodeGroupCount; ++g) {
    nodeGroups_[g] = motionSkeleton ? SkeletonFindNodeGroup(*motionSkeleton, NodeGroupName(g)) : -1;
  }
  // Feet and toes are held above the floor while thrown; the waist and stomach take the
  // thrower's height correction; character 9 copies its first gimmick node over its second.
  const int32_t floorPoints[4] = {10, 11, 18, 19};
  for (int32_t k = 0; k < 4; ++k) floorNodes_[k] = modelBones_[floorPoints[k]];
  correctionNodes_[0] = motionBones_[0];
  correctionNodes_[1] = motionBones_[1];
  char name[8] = "GIM0";
  // Gimmick nodes are found by name: GIM0, GIM1 and so on.
  for (int32_t k = 0; k < kGimmickNodeCount; ++k) {
    name[3] = static_cast<char>('0' + k);
    gimmickNodes_[k] = mainModel_ != nullptr ? mainModel_->FindNode(name) : -1;
  }
  copyNodes_[0] = gimmickNodes_[0];
  copyNodes_[1] = gimmickNodes_[1];
}

void BattleCharacter::ComputeReferencePose(int32_t entry) {
  // A block without the entry, its motion track or the motion leaves the points where they are.
  const int32_t motionId = FirstLayerZeroMotion(dataBlocks_.Get(kBlockActionScript), entry);
  if (motionId < 0 || currentMotion_ == nullptr || mainModel_ == nullptr) return;
  if (!currentMotion_->SetAnimation(motionId)) return;
  const int32_t frames = currentMotion_->FrameCount();
  // Poses on the motion's last frame, e.g. frame 29 of 30; a motion with no frames uses frame 0.
  currentMotion_->SetFrame(frames > 0 ? FixedFromInt(frames - 1) : 0);
  currentMotion_->Update();
  mainModel_->AdvancePose(kAdvanceSkeletal);
  mainModel_->ApplyMotion(*currentMotion_);
  // All point matrices and points are refreshed from the posed model.
  CopyPointMatrices(0xFFFFFFFFu);
  UpdatePoints(0xFFFFFFFFu);
}

void BattleCharacter::CreateBoxPools() {
  const size_t size = CollisionBoxPool::BlockSize(kCharacterBoxPoolSize, sizeof(ScriptBoxData));
  for (int32_t k = 0; k < kBoxPoolCount; ++k) {
    // Each pool gets its own tagged block; a pool is null when its block could not be allocated.
    poolBlocks_[k] = NewTagged(size, __FILE__, __LINE__);
    ownPools_[k] = poolBlocks_[k] != nullptr
                       ? CollisionBoxPool::Create(kCharacterBoxPoolSize, poolBlocks_[k], sizeof(ScriptBoxData))
                       : nullptr;
    // boxPools_ starts out pointing at this character's own pools.
    boxPools_[k] = ownPools_[k];
  }
}

void BattleCharacter::ReleaseBoxPools() {
  for (int32_t k = 0; k < kBoxPoolCount; ++k) {
    // A pool is released before the memory block under it is freed.
    CollisionBoxPool::Release(ownPools_[k]);
    ownPools_[k] = nullptr;
    boxPools_[k] = nullptr;
    ReleaseMemory(poolBlocks_[k]);
    poolBlocks_[k] = nullptr;
  }
}

void BattleCharacter::StartRound(const RoundStartInfo* start) {
  // Reset first, then props and specials; the state request needs them in place.
  ResetForRound(start);
  InitProps();
  ResetSpecials();
  motionSlot_ = previousMotionSlot_ = 0;
  ResetFrameLayers();
  for (Vec4& root : motionRoots_) root = Vec4{};
  freezePoseSet_ = 0;
  // A real state change, entry included: whatever the last round left (a knock-out lying on the
  // floor, a pose, a move) ends here and the new round starts from the stance.
  SetStateRequest(kStateNeutral, 0, -1, 0);
  // Blends restart, and the pose, points, world matrix, model and boxes are rebuilt in dependency
  // order.
  blendReset_ = 1;
  BuildPose();
  CopyPointMatrices(0xFFFFFFFFu);
  UpdatePoints(0xFFFFFFFFu);
  BuildWorldMatrix();
  UpdateModel();
  UpdateBodyBoxes();
  // Previous transforms and box shapes are set equal to the current ones, so the first frame
  // starts with no movement carried from the last round.
  SavePreviousTransforms();
  for (int32_t i = 0; i < kBodyPartCount; ++i) previousBodyBoxes_[i].CopyShapeFrom(bodyBoxes_[i]);
  for (int32_t i = 0; i < kPushBoxCount; ++i) {
    previousThrowBoxes_[i].CopyShapeFrom(throwBoxes_[i]);
    previousPushBoxes_[i].CopyShapeFrom(pushBoxes_[i]);
  }
}

void BattleCharacter::ResetForRound(const RoundStartInfo* start) {
  // A non-null start keeps loaded data and identity; a null start also clears them.
  ResetObject(start == nullptr);
  boxOwnerMask_ = 1u << (playerIndex_ & 31);
  if (start != nullptr) {
    // Player 0 starts at x -1.5, every other player at +1.5.
    Vec4Set(position_, playerIndex_ == 0 ? -1.5f : 1.5f, 0.0f, 0.0f, 1.0f);
  }

  Mat44Identity(worldMatrix_);
  Mat44Identity(previousWorldMatrix_);
  for (Mat44& m : secondMatrices_) Mat44Identity(m);
  for (int32_t i = 0; i < kPointMatrixCount; ++i) {
    Mat44Identity(pointMatrices_[i]);
    Mat44Identity(previousPointMatrices_[i]);
  }
  for (int32_t i = 0; i < kBodyPointCount; ++i) points_[i] = previousPoints_[i] = Vec4{};
  groundAnchor_ = smoothedCentre_ = point38Offset_ = worldOffset_ = Vec4{};
  for (Vec4& v : extraVectors_) v = Vec4{};
  headTarget_ = eyeTarget_ = Vec4{};
  headWeight_ = eyeWeight_ = 0.0f;
  dynamicsDriveState_ = 0;

  if (start != nullptr) {
    // Each model's roots take the identity world matrix before the matrix is rebuilt further down.
    for (ModelInstance* model : {mainModel_, secondModel_, thirdModel_}) {
      if (model == nullptr) continue;
      model->AdvancePose(kAdvanceSkeletal);
      Mat44Copy(model->Root(), worldMatrix_);
      Mat44Inverse(model->SecondRoot(), worldMatrix_);
    }
  } else {
    standingHeight_ = Vec4{};
    dataBlocks_.Clear();
    for (int32_t i = 0; i < kBodyPointCount; ++i) modelBones_[i] = motionBones_[i] = -1;
    for (int32_t& group : nodeGroups_) group = -1;
    for (int32_t& node : gimmickNodes_) node = -1;
    for (int32_t i = 0; i < 2; ++i) {
      propHeld_[i] = 0;
      propDurability_[i] = propDisplayed_[i] = propMaximum_[i] = 0;
      propHoldPoint_[i] = -1;
      queuedPropVoice_[i] = -1;
    }
    propDamageTimer_ = 0;
  }

  stateParam_ = -1;
  reverseFacing_ = faceLock_ = 0;
  frameFlags_ = 0x1110F;
  for (CollisionBox* boxes : {bodyBoxes_, previousBodyBoxes_}) {
    for (int32_t i = 0; i < kBodyPartCount; ++i) boxes[i].Clear();
  }
  for (CollisionBox* boxes : {pushBoxes_, previousPushBoxes_, throwBoxes_, previousThrowBoxes_}) {
    for (int32_t i = 0; i < kPushBoxCount; ++i) boxes[i].Clear();
  }
  for (BodyBoxAdjustment& adjustment : boxAdjustments_) adjustment = BodyBoxAdjustment{0, -1, 0, 0, 0, 0, 0, -1};
  knockedOut_ = 0;
  finishFlags_ = 0;
  recoveryTime_ = FixedFromInt(1000);
  slideTime_ = 0;
  landed_ = 0;

  const bool twoPlayers = playerIndex_ == 0 || playerIndex_ == 1;
  // The opponent index is set only at round start and for players 0 and 1; otherwise it is -1.
  opponentIndex_ = start != nullptr && twoPlayers ? 1 - playerIndex_ : -1;
  // Control is 0 at round start and -1 on a full clear.
  controlEnabled_ = start != nullptr ? 0 : -1;

  for (CharacterGauge& gauge : gauges_) gauge = CharacterGauge{};
  // The gauges' timers and the stun condition belong to the round that set them.
  vitalityDelay_ = superDelay_ = stunDelay_ = 0;
  stunTimer_ = stunTimerStart_ = 0;
  revengeState_ = 0;
  const BattlePlayerSetup* own = nullptr;
  if (start != nullptr) {
    own = PlayerBlock(start->setup, playerIndex_);
    // Without a block in the start setup, the battle system's own setup for this player is used.
    if (own == nullptr) own = BattleSystem::Instance().GetPlayerSetup(playerIndex_);
  }
  if (own != nullptr) {
    gauges_[kGaugeVitality] = {own->vitality, own->vitalityMax, 0};
    gauges_[kGaugeRecoverable] = {own->recoverableVitality, own->recoverableVitalityMax, 0};
    gauges_[kGaugeSuper] = {own->superGauge, own->superGaugeMax, 0};
    gauges_[kGaugeRevenge] = {own->revengeGauge, own->revengeGaugeMax, 0};
    gauges_[kGaugeStun] = {own->stun, own->stunMax, 0};
  } else if (start == nullptr) {
    characterId_ = costume_ = colour_ = -1;
    characterParams_ = nullptr;
    costumeParams_ = nullptr;
  }

  voiceHandle_ = soundHandles_[0] = soundHandles_[1] = 0xFFFFFFFFu;
  voiceState_ = 0;
  voiceKind_ = 0;
  exclusiveSoundHandle_ = groundSoundHandle_ = 0xFFFFFFFFu;
  rootDisplacement_ = scriptOrigin_ = Vec4{};
  leftGround_ = 0;
  for (ArmourWindow& window : armourWindows_) window = ArmourWindow{0, -1, 0, 0, -1, 0};
  holdParameters_[0] = 0;
  holdParameters_[1] = holdParameters_[2] = -1;
  // Slots 1..15, matching kWindowCount; slot 0 is untouched.
  for (int32_t i = 1; i < 16; ++i) moveLists_[i] = MoveListEntry{-1, 0, -1, -1, 0};
  for (CancelWindow& window : cancelWindows_) window = CancelWindow{-1, -1, 0};
  ResetHitState();
  scriptTimeScale_ = scriptTimeScaleBefore_ = kFixedOne;
  // Set to -1 first so that the SetFacing call below starts from no side: player 0 faces side 0,
  // all others side 1.
  facing_ = sideToFace_ = -1;
  holdParams_[0] = holdParams_[1] = holdParams_[2] = -1;
  // A pose the round flow asked for last round (the loser's, taken only once it would stand)
  // must not start in this one.
  pendingPose_ = -1;
  pendingPoseNow_ = 0;
  holdingOpponent_ = heldByOpponent_ = 0;
  mirrored_ = 0;
  drawSuppressed_ = 0;
  drawEnabled_ = 1;
  hidden_ = 0;
  SetFacing(playerIndex_ != 0);
  sideToFace_ = playerIndex_ != 0;
  // The world matrix is rebuilt from the new position and facing, then copied to each model's
  // roots.
  if (start != nullptr) {
    BuildWorldMatrix();
    for (ModelInstance* model : {mainModel_, secondModel_, thirdModel_}) {
      if (model == nullptr) continue;
      Mat44Copy(model->Root(), worldMatrix_);
      Mat44Inverse(model->SecondRoot(), worldMatrix_);
    }
  }
}

void BattleCharacter::ReleaseResources() {
  // Props, dynamics and pools go first, then the owned motions.
  FreeOptionPropSet(&propSet_);
  ReleaseDynamics();
  ReleaseBoxPools();
  DeleteMotion(motionSet1_);
  DeleteMotion(motionSet2_);
  for (Motion*& motion : ownMotions_) DeleteMotion(motion);
  for (Motion*& motion : opponentMotions_) DeleteMotion(motion);
  // These motion pointers are cleared, not deleted.
  currentMotion_ = nullptr;
  for (Motion*& layer : layers_) layer = nullptr;
  for (Motion*& motion : history_) motion = nullptr;
  overrideMotion_ = extraMotion_ = outputMotion_ = nullptr;
  delete textureList_;
  textureList_ = nullptr;
  // Materials are released before the models they were bound to.
  DeleteMaterials(thirdMaterials_);
  DeleteMaterials(mainMaterials_);
  for (ModelInstance*& model : attachmentModels_) DeleteModel(model);
  DeleteModel(thirdModel_);
  DeleteModel(secondModel_);
  DeleteModel(mainModel_);
  for (ActionScriptPlayer*& player : scriptPlayers_) {
    ActionScriptPlayer::Release(player);
    player = nullptr;
  }
  scriptPlayer_ = nullptr;
  const int32_t slot = GetVoiceSheetSlot();
  // The cue sheet is unloaded only when the slot is in range and actually holds one.
  if (slot >= 0 && slot < kCueSheetSlots && SoundManager::GetCueSheet(slot) != nullptr) {
    SoundManager::UnloadCueSheet(slot);
  }
}

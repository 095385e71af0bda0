#pragma once
// The battle character: a BattleObject with a skinned model and its motions, two action-script
// players (its own and the opponent's scripts, for throws), 39 body points with 32 point frames,
// 24 body boxes, 4 push and 4 throw boxes, gauges, and the links to its opponent. The battle
// reaches it through the Character interface; effects and the stage through its BattleEntity.
//
// The work is spread over files by concern: construction, setup and round reset
// (BattleCharacterSetup.cpp), transforms and body points (BattleCharacterTransforms.cpp), body
// boxes (BattleCharacterBoxes.cpp), motion layers (BattleCharacterMotion.cpp) and the look-at
// (BattleCharacterLookAt.cpp).
#include <cstdint>

#include "battle/chara/BattleObject.h"
#include "battle/chara/Character.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/CharacterParamTable.h"
#include "battle/chara/CharacterTables.h"
#include "battle/chara/CollisionBox.h"
#include "core/Mat44.h"

class ActionScriptPlayer;
class CollisionBoxPool;
class CommandInterpreter;
struct MoveRecord;
class MaterialLibrary;
class OptionPropSet;
class ModelInstance;
class Motion;
class ScdChains;
class TextureList;
struct BattleSetup;
struct RoundStartInfo;

constexpr int32_t kCharacterBoxPoolSize = 64;
constexpr int32_t kGaugeCount = 5;
constexpr int32_t kBoxAdjustmentCount = 8;
constexpr int32_t kMotionHistory = 3;

enum GaugeIndex : int32_t {
  kGaugeVitality = 0,
  kGaugeRecoverable = 1,
  kGaugeSuper = 2,    // setup bytes 36, 40
  kGaugeRevenge = 3,  // setup bytes 44, 48
  kGaugeStun = 4,     // setup bytes 52, 56
};

struct CharacterGauge {
  Fixed value;
  Fixed maximum;
  Fixed extra;
};

// A box adjustment of the script (body part, offsets, half sizes, flag word).
struct BodyBoxAdjustment {
  int32_t active;
  int32_t part;
  float offsetX;
  float offsetY;
  float halfWidth;
  float halfHeight;
  uint32_t flags;  // the script's value word for the part
  int32_t key;     // (entry << 16) + range of the script track; -1 free
};

// A window of the script in which hits on some body parts are absorbed.
struct ArmourWindow {
  uint32_t partMask;
  int32_t maskBit;  // bit of the script mask cleared when the window is used up; -1 none
  int32_t level;    // absorbs attacks of this level or below; 0 or less: every level
  int32_t count;    // hits left
  int32_t key;      // -1 free
  int32_t active;
};

struct DamageRow;

// One record of the body size table: offsets, half sizes and a word that is not read.
struct BodySizeRecord {
  float x, y, z, halfWidth, halfHeight, unused;
};

class BattleCharacter : public BattleObject, public Character {
 public:
  explicit BattleCharacter(int32_t playerIndex);
  ~BattleCharacter() override;

  // ---- setup and round reset ----
  // Builds models, motions, script players, body-point tables and box pools from the data
  // files of the setup's player block. Runs on the battle loader thread.
  int32_t Setup(const BattleSetup* setup);
  void StartRound(const RoundStartInfo* start);
  void ResetForRound(const RoundStartInfo* start);
  void ReleaseResources();
  // Points the character at the other characters of the battle (null when absent).
  void SetOpponent(BattleCharacter* opponent) { opponent_ = opponent; }

  // ---- BattleEntity ----
  int32_t GetKind() override { return 0; }
  int32_t GetPlayerIndex() override { return playerIndex_; }
  int32_t GetCharacterId() override { return characterId_; }
  int32_t GetFacing() override { return facing_; }
  const Mat44* GetWorldMatrix() override { return &worldMatrix_; }
  const Mat44* GetPreviousWorldMatrix() override { return &previousWorldMatrix_; }
  const Vec4* GetPointPosition(int32_t i) override;
  const Vec4* GetPreviousPointPosition(int32_t i) override;
  const Mat44* GetPointMatrix(int32_t i) override;
  const Mat44* GetPreviousPointMatrix(int32_t i) override;
  int32_t GetMirroredPartIndex(int32_t i) override { return MirroredPartIndex(i); }
  int32_t IsMirrored() override { return mirrored_; }

  // ---- BattleObject ----
  int32_t GetClassCode() override { return 6; }
  const void* GetMotionSet(int32_t k) override;
  int32_t GetVoiceSheetSlot() override { return playerIndex_ + 9; }
  void DrawModelPass(uint32_t passFlags) override;

  // ---- Character (the battle's view) ----
  const Vec4* GetFocusPoint() override { return &smoothedCentre_; }
  const Vec4* GetWorldPosition() override { return GetPosition(); }
  // The computer opponent's queries (BattleCharacterComQueries.cpp).
  int32_t GetFreezeCounter() override;
  int32_t IsAirborne() override { return IsInAir(0); }
  int32_t IsCrouchingPosture() override { return IsCrouching(0); }
  int32_t IsStandingPosture() override { return IsStanding(0); }
  int32_t IsLifted() override { return TestStateFlag4(); }
  int32_t HasControl() override { return IsControlEnabled(); }
  int32_t GetStateCounter() override;
  int32_t IsPhaseTwo() override { return GetStatePhase() == 2; }
  uint32_t GetCurrentMoveFlags() override;
  const uint16_t* GetCurrentMoveCondition() override;
  const CommandRecord* GetCurrentMoveCommand() override;
  float GetOpponentDistance() override { return GetOpponentDistanceX(GetOpponent()); }
  float GetOpponentHeight() override { return GetOpponentHeightDifference(GetOpponent()); }
  float GetVerticalVelocity() override;
  float GetRelativeX() override { return GetRelativePosition()->x; }
  int32_t GetCharacterIdForCom() override { return GetCharacterId(); }
  int32_t IsActive() override;
  int32_t IsEngaged() override;
  int32_t GetRequiredPosture() override;
  uint32_t GetStatusWord(int32_t i) override;
  uint32_t GetModelStatus() override;
  void GetVitality(Fixed* out) override { *out = gauges_[kGaugeVitality].value; }
  void GetVitalityMax(Fixed* out) override { *out = gauges_[kGaugeVitality].maximum; }
  void GetVitalityRatio(Fixed* out) override { *out = GaugeRatio(kGaugeVitality); }
  void GetRecoverableVitality(Fixed* out) override { *out = gauges_[kGaugeRecoverable].value; }
  void GetRecoverableVitalityMax(Fixed* out) override { *out = gauges_[kGaugeRecoverable].maximum; }
  void GetRecoverableVitalityRatio(Fixed* out) override { *out = GaugeRatio(kGaugeRecoverable); }
  void GetSuperGauge(Fixed* out) override { *out = gauges_[kGaugeSuper].value; }
  void GetSuperGaugeMax(Fixed* out) override { *out = gauges_[kGaugeSuper].maximum; }
  void GetSuperGaugeRatio(Fixed* out) override { *out = GaugeRatio(kGaugeSuper); }
  void GetRevengeGauge(Fixed* out) override { *out = gauges_[kGaugeRevenge].value; }
  void GetRevengeGaugeMax(Fixed* out) override { *out = gauges_[kGaugeRevenge].maximum; }
  void GetRevengeGaugeRatio(Fixed* out) override { *out = GaugeRatio(kGaugeRevenge); }
  void GetStun(Fixed* out) override { *out = gauges_[kGaugeStun].value; }
  void GetStunMax(Fixed* out) override { *out = gauges_[kGaugeStun].maximum; }
  void GetStunRatio(Fixed* out) override { *out = GaugeRatio(kGaugeStun); }
  int32_t GetStateKind() override { return stateKind_; }
  int32_t IsSequenceOver() override;
  int32_t IsDefeated() override { return knockedOut_; }
  uint32_t GetFinishFlags() override { return finishFlags_; }
  int32_t EndRound() override { return 0; }
  int32_t IsPushExempt() override { return 0; }
  uint32_t GetFeatureMask() override { return 0xFFFFFFFFu; }
  void SetOptionFlag(int32_t value) override { optionFlag_ = value; }
  int32_t IsInvisible() override { return hidden_; }
  uint32_t GetStateWord() override { return stateFlags_; }
  bool FillMoveContext(MoveContext* context) override;
  int32_t GetCommandSide() override { return sideToFace_; }
  int32_t IsCrouchingNow() override { return IsCrouching(0); }
  int32_t IsRecoveryShortNow() override { return IsRecoveryShort(); }
  // How the automatic guard guards against the hit on its way: the height of the recorded hit.
  int32_t GetGuardKind() override { return hitHeight_; }

  // ---- character operations ----
  int32_t GetCostume() const { return costume_; }
  int32_t GetColour() const { return colour_; }
  int32_t GetOpponentIndex() const { return opponentIndex_; }
  BattleCharacter* GetOpponent() const { return opponent_; }
  float GetOpponentDistanceX(BattleCharacter* opponent);
  float GetOpponentHeightDifference(BattleCharacter* opponent);
  int32_t GetSideToFace() const { return sideToFace_; }
  int32_t GetEffectiveFacing() const { return reverseFacing_ ? 1 - facing_ : facing_; }
  int32_t GetStateFacing() const { return (stateFlags_ & 0x800000) ? 1 - facing_ : facing_; }
  const Vec4* GetGroundAnchor() const { return &groundAnchor_; }
  const Vec4* GetSmoothedCentre() const { return &smoothedCentre_; }
  void GetScaledScriptSpeed(Fixed* out) const;
  void GetMotionFrame(Fixed* out) const;
  int32_t GetScriptLoopCount() const;
  int32_t GetScriptEntryValueA() const;
  int32_t GetScriptEntryValueB() const;
  uint32_t GetScriptEntryValueC() const;
  Fixed GaugeRatio(int32_t gauge) const;
  const CharacterGauge& GetGauge(int32_t gauge) const { return gauges_[gauge]; }
  int32_t IsInAir(int32_t flag) const;
  int32_t IsOnGround(int32_t flag) const { return !IsInAir(flag); }
  int32_t IsCrouching(int32_t flag) const;
  int32_t IsStanding(int32_t flag) const { return IsOnGround(flag) && !IsCrouching(flag); }
  int32_t TestStateFlag4() const { return stateKind_ == 19 || (stateFlags_ & 0x4) != 0; }
  int32_t IsControlEnabled() const { return controlEnabled_; }
  void SetControlEnabled(int32_t v) { controlEnabled_ = v; }
  int32_t IsDrawEnabled() const { return drawEnabled_; }
  void SetDrawEnabled(int32_t v) { drawEnabled_ = v; }
  int32_t IsHidden() const { return hidden_; }
  void SetInvisible(int32_t v) { hidden_ = v; }
  int32_t IsKnockedOut() const { return knockedOut_; }
  uint32_t GetFrameFlags() const { return frameFlags_; }
  void SetStateKind(int32_t kind) {
    previousStateKind_ = stateKind_;
    stateKind_ = kind;
  }
  void SetStateFlagsWord(uint32_t flags) { stateFlags_ = flags; }
  void SetReverseFacing(int32_t v) { reverseFacing_ = v; }
  int32_t IsHeldByOpponent() const { return heldByOpponent_; }
  void ChangeHeldByOpponent(int32_t v);
  void ChangeHoldingOpponent(int32_t v) { holdingOpponent_ = v; }
  int32_t IsHoldingOpponent() const { return holdingOpponent_; }
  int32_t IsInThrow() const { return holdingOpponent_ || heldByOpponent_; }
  const CharacterDataBlocks& GetDataBlocks() const { return dataBlocks_; }
  ModelInstance* GetMainModel() const { return mainModel_; }
  MaterialLibrary* GetMaterialLibrary() const { return mainMaterials_; }
  ModelInstance* GetSecondModel() const { return secondModel_; }
  ModelInstance* GetThirdModel() const { return thirdModel_; }
  TextureList* GetTextureList() const { return textureList_; }
  Motion* GetCurrentMotion() const { return currentMotion_; }
  Motion* GetOwnMotion(int32_t i) const { return ownMotions_[i]; }
  ActionScriptPlayer* GetOwnScriptPlayer(int32_t i) const { return scriptPlayers_[i]; }
  int32_t GetModelBone(int32_t point) const { return modelBones_[point]; }
  int32_t GetMotionBone(int32_t point) const { return motionBones_[point]; }
  int32_t GetNodeGroup(int32_t group) const { return nodeGroups_[group]; }
  const Vec4& GetStandingHeight() const { return standingHeight_; }
  float GetReferenceHeight(int32_t i) const { return referenceHeights_[i]; }
  const Vec4* GetLookAtLimitVectors() const { return lookAtLimits_; }
  void SetFinishFlags(uint32_t flags) { finishFlags_ = flags; }

  // ---- action states ----
  struct MoveListEntry {
    int32_t list;
    uint32_t windowFlags;
    int32_t ownerKey;
    int32_t slotId;  // -1 closed
    int32_t active;
  };
  struct CancelWindow {
    int32_t listIndex;
    int32_t ownerKey;
    int32_t active;
  };
  struct MoveCandidate {
    const MoveRecord* move;
    int32_t listIndex;
    int32_t slotId;
    int32_t buttons;
    uint32_t windowFlags;
    int32_t side;
  };
  struct CurrentMove {
    const MoveRecord* starting;
    const MoveRecord* playing;
    int32_t listIndex;
    int32_t slotId;
    int32_t buttons;
    int32_t released;
  };
  void SetState(int32_t kind, int32_t value);
  void SetStateRequest(int32_t kind, int32_t value, int32_t param, int32_t actionFlag);
  int32_t GetPreviousStateKind() const { return previousStateKind_; }
  int32_t GetStateValue() const { return stateValue_; }
  int32_t GetStateParam() const { return stateParam_; }
  Fixed GetStateTime() const { return stateTime_; }
  int32_t GetStatePhase() const { return stateSubStep_; }
  int32_t GetRequestedKind() const { return requestedKind_; }
  int32_t GetRequestedValue() const { return requestedValue_; }
  int32_t UpdateState();
  void PlayScript(int32_t n);
  void SetBaseMoveList(int32_t list);
  int32_t GetBaseMoveList() const { return moveLists_[0].list; }
  void FetchMoveCandidate(int32_t list);
  int32_t PollStateRequest(uint32_t mask);
  int32_t PollGuardRequest();
  int32_t PollRecoveryRequest();
  int32_t HandleScriptEnd();
  int32_t SelectEndState();
  void StartQueuedMove();
  void TryCommitMove();
  void CommitMove();
  void IssuePendingMoveOutputs();
  void UpdateVulnerability();
  int32_t TryStartMove();
  void UpdateHoldRelease();
  // Advances the active script by the step and notes the frame its end is reached.
  void AdvanceScript(Fixed step);
  void NoteScriptEnded() { scriptEnded_ = 1; }
  void SetCommandInterpreter(CommandInterpreter* interpreter) { commandInterpreter_ = interpreter; }
  CommandInterpreter* GetCommandInterpreter() const { return commandInterpreter_; }
  const MoveCandidate& GetMoveCandidate() const { return moveCandidate_; }
  const CurrentMove& GetCurrentMove() const { return currentMove_; }
  MoveListEntry* GetMoveListEntry(int32_t i) { return &moveLists_[i]; }
  CancelWindow* GetCancelWindow(int32_t i) { return &cancelWindows_[i]; }
  int32_t GetNeutralCancel() const { return neutralCancel_; }
  void SetNeutralCancel(int32_t v) { neutralCancel_ = v; }
  void SetPendingPose(int32_t script, int32_t now) {
    pendingPose_ = script;
    pendingPoseNow_ = now;
  }
  void SetScriptBank(int32_t bank) { scriptBank_ = bank; }
  int32_t GetScriptBank() const { return scriptBank_; }
  void SetReactionTime(Fixed t) { reactionTime_ = t; }
  void SetDownTime(Fixed t) { downTime_ = t; }
  int32_t IsFacingOpponent() const { return sideToFace_ == GetEffectiveFacing(); }

  // ---- gauges ----
  // Gains and losses of the five gauges; they act only in the fight phase. Flags: 2 the option
  // percentage (and the combo scaling for the super-combo and stun gains), 4 no announcement and
  // no stun condition, 8 the delay is not restarted.
  void AddVitality(int32_t mode, Fixed amount);
  void AddSuper(Fixed amount, int32_t flags, int32_t combo);
  void SubtractSuper(Fixed amount, int32_t flags);
  void AddRevenge(Fixed amount, int32_t flags);
  void SubtractRevenge(Fixed amount);
  void AddStun(Fixed amount, int32_t flags, int32_t combo);
  void SubtractStun(Fixed amount);
  void SetStunState(int32_t state);
  void AnnounceStun();
  void SpawnStunEffect(uint32_t effect);
  int32_t GetStunState() const { return revengeState_; }
  void ApplySuperMoveScale();
  static Fixed ScaleByCombo(int32_t combo, Fixed value);
  void UpdateGauges(Fixed step);
  void UpdateVitalityGauges(Fixed step);
  void UpdateSuperGauge(Fixed step);
  void UpdateRevengeGauge(Fixed step);
  void UpdateStunGauge(Fixed step);
  void UpdateRecoveryTime(Fixed step);
  void SetGaugeValue(int32_t gauge, Fixed value) { gauges_[gauge].value = value; }
  void SetVitalityDelay(Fixed t) { vitalityDelay_ = t; }
  Fixed GetVitalityDelay() const { return vitalityDelay_; }
  Fixed GetSuperDelay() const { return superDelay_; }
  Fixed GetStunDelay() const { return stunDelay_; }
  Fixed GetStunTimer() const { return stunTimer_; }
  void SetComboInStun(int32_t v) { comboInStun_ = v; }

  // ---- transforms and body points ----
  void SavePreviousTransforms();
  void CopyPointMatrices(uint32_t mask);
  void UpdatePoints(uint32_t mask);
  void BuildWorldMatrix();
  void UpdateCentreOffset();
  void UpdateModel();
  void CommitPose();
  int32_t SetFacing(int32_t side);
  void FaceOpponent() { SetFacing(GetSideToFace()); }
  int32_t NeedsTurn() const { return GetSideToFace() != GetEffectiveFacing(); }
  void SetTargetYaw();
  void ComputeSideToFace();
  static int32_t SideOfX(float x, float reference, int32_t defaultSide);
  void StartSlide(float frames, float distance);
  void ApplyLaunch(const Vec4& velocity, const Vec4& acceleration);
  void ClampPositionX(float limit);
  void SetPin() { pinFlag_ = 1; }
  void SetPoint38Offset(const Vec4& offset) { point38Offset_ = offset; }
  void SetWorldOffset(const Vec4& offset) { worldOffset_ = offset; }
  const Mat44& GetModelRotation() const { return modelRotation_; }
  const Vec4& GetRotationAngles() const { return rotationAngles_; }
  const Vec4& GetTargetYaw() const { return targetYaw_; }
  Fixed GetSlideTime() const { return slideTime_; }
  int32_t HasLanded() const { return landed_; }
  void SetLanded(int32_t v) { landed_ = v; }

  // Per-frame timers: stop and shake timers, recovery counter, landing lock.
  void AdvanceTimers();
  void UpdateRecoveryEstimate();
  Fixed GetRecoveryEstimate() const { return recoveryEstimate_; }
  int32_t GetRecoveryEstimateFrames() const { return recoveryEstimate_ >> 16; }
  int32_t GetRecoveryFrames() const { return recoveryTime_ >> 16; }
  int32_t IsRecoveryShort() const { return recoveryTime_ < FixedFromInt(20); }
  void SetRecoveryTime(Fixed t) { recoveryTime_ = t; }
  Fixed GetLandingLock() const { return landingLock_; }
  void SetLandingLock(Fixed t) { landingLock_ = t; }
  // The base move list a short recovery opens (read by the move selection).
  int32_t GetRequestedMoveList() const { return requestedMoveList_; }
  void FollowThrowPartner();
  // Throw parameters: attach flag, own attach point, the partner's point.
  void StoreHoldParams(int32_t attach, int32_t ownPoint, int32_t partnerPoint) {
    holdParams_[0] = attach;
    holdParams_[1] = ownPoint;
    holdParams_[2] = partnerPoint;
  }
  const int32_t* GetHoldParams() const { return holdParams_; }
  // Forwarding to the round judge and the HUD.
  void AddJudgeCounter(int32_t a, int32_t b);
  void AddJudgeScore(int32_t player, int32_t kind, int32_t value, int32_t flags);
  void AddOwnJudgeScore(int32_t kind, int32_t value) { AddJudgeScore(playerIndex_, kind, value, 0); }
  void RecordMinimumStatistic(int32_t value);
  void UpdateHudGauges();
  // The stun message of the character's side.
  void NotifyHudMessage();
  // Predicates of the action-state code.
  bool IsFrozenBySlowMotion() const;
  // State machine steps.
  bool IsBlockedForControl() const;
  int32_t SettleFacingForState();
  void EnterState(int32_t kind);
  void RunEntryHandler(int32_t kind);
  int32_t RunFrameHandler(int32_t kind);
  void RunVulnerabilityHandler();
  void ClearCurrentMove();
  void ClearCandidate();
  int32_t ScriptEndKind() const;
  int32_t ScriptKind() const;
  int32_t ScriptLandingValue() const;
  void PlayScriptFrom(int32_t n, Fixed frame);
  int32_t ApplyRequest(int32_t kind, int32_t value);
  int32_t CommonRequest(int32_t kind, int32_t value, bool standBecomesTurn);
  void SilentNeutral();
  void AddStatistic(int32_t k);
  int32_t DirectionList() const;
  void EnterNeutral(int32_t script);
  void EnterTurn(int32_t script);
  void EnterWalk(int32_t script, int32_t statistic);
  void EnterMove();
  void StartHitArc(int32_t kind);
  int32_t FrameStand(int32_t self, int32_t script, int32_t turnKind);
  int32_t FrameJumpStart();
  int32_t FrameTurnWalking();
  int32_t FrameWalk(int32_t self, int32_t other);
  int32_t FrameGuard(int32_t self);
  int32_t FrameReaction();
  void PlayReactionDust();
  void MatchWalkPlaybackSpeed();
  int32_t FrameFall();
  int32_t FrameDown();
  Fixed PlayerStep() const;
  int32_t GaugeOption(int32_t k) const;
  Fixed OptionPerFrame(int32_t k, Fixed step) const;
  int32_t CanUseGroundCommands() const;
  int32_t TestReactionFlag() const;
  void SetAttackContact(int32_t v) { attackContact_ = v; }
  void SetStateTime(Fixed t) { stateTime_ = t; }
  void SetReaction(int32_t kind, int32_t value, int32_t flag) {
    reactionKind_ = kind;
    reactionValue_ = value;
    reactionFlag_ = flag;
  }
  int32_t IsStateEntered() const { return stateEntered_; }
  void SetStateEntered(int32_t v) { stateEntered_ = v; }

  // ---- body, push and throw boxes ----
  void UpdatePushBoxes();
  void UpdateBodyBoxes();
  const CollisionBox& GetBodyBox(int32_t i) const { return bodyBoxes_[i]; }
  const CollisionBox& GetPreviousBodyBox(int32_t i) const { return previousBodyBoxes_[i]; }
  const CollisionBox& GetPushBox(int32_t i) const { return pushBoxes_[i]; }
  const CollisionBox& GetPreviousPushBox(int32_t i) const { return previousPushBoxes_[i]; }
  const CollisionBox& GetThrowBox(int32_t i) const { return throwBoxes_[i]; }
  const CollisionBox& GetPreviousThrowBox(int32_t i) const { return previousThrowBoxes_[i]; }
  const Vec4& GetBodyCentre() const { return bodyCentre_; }
  const Vec4& GetBodyBoundsMin() const { return bodyBoundsMin_; }
  const Vec4& GetBodyBoundsMax() const { return bodyBoundsMax_; }
  uint32_t GetVulnerabilityMask(int32_t k) const { return vulnerabilityMasks_[k]; }
  uint32_t GetEffectiveMask(int32_t k) const { return effectiveMasks_[k]; }
  void SetVulnerabilityMask(int32_t k, uint32_t mask) { vulnerabilityMasks_[k] = mask; }
  void SetEffectiveMask(int32_t k, uint32_t mask) { effectiveMasks_[k] = mask; }
  BodyBoxAdjustment* GetBoxAdjustment(int32_t i) { return &boxAdjustments_[i]; }
  // Size record i of the character's own script block (zeros without one).
  BodySizeRecord GetSizeRecord(int32_t i) const;

  // ---- motion players and the script's motion layers (BattleCharacterMotionRing.cpp) ----
  // Motion players by slot: 0-2 the ring of motion set 0, 3 + player the opponents' motion set 0
  // (played while held), 5 and 6 the extra players A (motion set 1) and B (motion set 2).
  static constexpr int32_t kMotionPlayerCount = 7;
  static constexpr int32_t kExtraPlayerA = 5;
  static constexpr int32_t kExtraPlayerB = 6;
  struct MotionLayerRecord {
    Motion* motion;
    Vec4* root;
    int32_t value;
  };
  struct ExtraLayer {
    Motion* motion;
    int32_t kind;
    float weight;
    float rate;
  };
  Motion* MotionPlayer(int32_t slot) const;
  // The motion player the current script's layer 0 plays on.
  Motion* LayerMotionPlayer() const { return MotionPlayer(motionSlot_); }
  int32_t GetMotionSlot() const { return motionSlot_; }
  int32_t GetPreviousMotionSlot() const { return previousMotionSlot_; }
  int32_t GetMotionLayerCount() const { return motionLayerCount_; }
  const MotionLayerRecord& GetMotionLayer(int32_t i) const { return motionLayers_[i]; }
  const ExtraLayer& GetExtraLayer(int32_t i) const { return extraLayers_[i]; }
  float GetCameraMotionScale() const { return cameraMotionScale_; }
  int32_t IsPoseMissing() const { return poseMissing_; }
  // At a script start: the next ring player, or the opponent's set while held.
  void RotateMotionSlot();
  // At every script frame: no layer records, the extra layers and the camera scale reset.
  void ResetFrameLayers();
  // Layer 0 takes up to two players of the ring (or the held slot); layers 3 and 4 the extra
  // players A and B.
  void OnMotionTrack(int32_t layer, int32_t motion, int32_t flags, float frame) override;
  // The frame's motion steps in order (the script's layers, the freeze pose, the layer passes,
  // extra layer A), then the output applied to the main model.
  void BuildPose();
  // The camera plays extra player B's motion placed at the character, unless the opponent drives
  // one at least as fast.
  void DriveCameraMotion();
  // The matrix the camera places this character's camera motion with.
  const Mat44& CameraPlacement();
  void UpdateMotionLayers();
  void CrossFadeTurn();
  void SelectLayerWeight();
  void HeightCorrectWhileHeld(Motion* layer);
  void ClampNodesToFloor();
  void ApplyNodeEdits();
  void UpdateSpecialValues(Fixed step);
  void ResetSpecials();
  // The script's motion track fills these.
  void SetLayer(int32_t i, Motion* motion, uint32_t flags);
  void SetLayerCount(int32_t n) { layerCount_ = n; }
  void SetOverrideMotion(Motion* motion, uint32_t flags) {
    overrideMotion_ = motion;
    overrideFlags_ = flags;
  }
  void SetTransition(int32_t kind, const float offsets[6]);
  void SetLayerWeights(int32_t mode, float direct, float fade) {
    layerWeightMode_ = mode;
    directWeight_ = direct;
    fadeWeight_ = fade;
  }
  void SetBlendReset(int32_t v) { blendReset_ = v; }
  void PushHistory(Motion* motion);
  Motion* GetOutputMotion() const { return outputMotion_; }
  float GetSelectedWeight() const { return selectedWeight_; }
  // The six group weights of the last cross-fade (body, head, left arm, left leg, right arm,
  // right leg).
  const float* GetCrossFadeWeights() const { return crossFadeWeights_; }
  // Values of characters 15 and 16.
  struct SpecialValues {
    float fade;
    float rateSign;
    int32_t rateSlow;
    float phase;
    float fadeOutputs[2];
    float angles[3];
    float angularSpeeds[3];
  };
  const SpecialValues& GetSpecialValues() const { return specials_; }
  void SetSlowRate(float sign) {
    specials_.rateSign = sign;
    specials_.rateSlow = 1;
  }

  // ---- look-at ----
  void LookAt();
  uint32_t GetLookAtMask() const;
  Fixed GetLookAtStep() const;
  float GetHeadWeight() const { return headWeight_; }
  float GetEyeWeight() const { return eyeWeight_; }
  const Vec4& GetHeadTarget() const { return headTarget_; }
  const Vec4& GetEyeTarget() const { return eyeTarget_; }
  void SetDynamicsDriveState(int32_t v) { dynamicsDriveState_ = v; }

  // ---- dynamics chains (BattleCharacterDynamics.cpp) ----
  // The chains of the costume's dynamics block on the main model, pushed by the stage's forces.
  void CreateDynamics();
  void ReleaseDynamics();
  // Per frame from the attachment job: a warm-up after a round reset, then a step, or, while the
  // character is stopped, the chains following their bones.
  void UpdateDynamics(Fixed step);
  // Reset plus 30 steps of one frame.
  void PrewarmDynamics();
  ScdChains* GetDynamics() const { return dynamics_; }
  int32_t IsInRevenge() const { return revengeState_ >= 1; }

  // ---- character module: frame step, jobs, drawing (BattleCharacterModule.cpp) ----
  // The player's frame step scaled by the character's own time scale.
  Fixed GetTimeStep() const;
  Fixed GetTimeScale() const { return timeScale_; }
  void SetTimeScales(Fixed scale) { timeScale_ = scriptTimeScale_ = scale; }
  void SetScriptTimeScale(Fixed scale) { scriptTimeScale_ = scale; }
  void ClearKnockedOut() { knockedOut_ = 0; }
  // Ground anchor under the waist and the smoothed centre following body point 25.
  void UpdateGroundAnchor();
  void ResetSmoothedCentre() { smoothedCentre_ = Vec4{}; }
  // Dynamics drive state lowered to the value when above it.
  void LowerDynamicsDriveState(int32_t v) {
    if (dynamicsDriveState_ > v) dynamicsDriveState_ = v;
  }
  int32_t GetDynamicsDriveState() const { return dynamicsDriveState_; }
  // The current voice stopped, unless it is a throw's voice (state 3) while in a throw.
  void StopVoiceUnlessThrowing();
  // At a state change: the previous state's voice stops by its kind.
  void StopStateVoice();
  // Follows the throwing partner reading the partner's previous-frame position and points: the
  // pose jobs of both characters run in parallel, and the previous-frame copies are the only
  // partner data no job writes.
  void FollowThrowPartnerPrevious();
  void DrawMainModel(uint32_t flags);
  void DrawSecondModel();
  void DrawThirdModel();
  void SetThirdModelShown(int32_t v) { thirdModelShown_ = v; }

  // ---- collision passes (CharacterCollisionPasses.cpp) ----
  uint32_t GetPushContact() const { return pushContact_; }
  void SetPushContact(uint32_t bits) { pushContact_ = bits; }
  uint32_t GetWallContact() const { return wallContact_; }
  void SetWallContact(uint32_t bits) { wallContact_ = bits; }
  int32_t GetAttackFacing() const { return attackFacing_; }
  void SetAttackFacing(int32_t side) { attackFacing_ = side; }
  // Moves the character in x together with its push boxes.
  void MovePositionX(float dx);
  // Point 25 and the relative position (point 25 minus the battle's base position).
  void RefreshRelativePosition() { UpdateCentreOffset(); }
  CollisionBox* GetPushBoxForMove(int32_t i) { return &pushBoxes_[i]; }
  // The colour fade of the character's player: its three colours and the current key's two words
  // (the second asks for the steady shake); all 0 without a fade or a key.
  void UpdateColorFade();
  const float* GetColorFadeBlock() const { return colorFade_; }
  uint32_t GetFadeWord() const { return fadeWords_[0]; }
  uint32_t GetFadeShake() const { return fadeWords_[1]; }
  int32_t HasColorFade() const { return hasColorFade_; }
  // ---- option props (BattleCharacterProps.cpp) ----
  // The props of the character that carries them: put into the hands at every round start,
  // knocked away when their durability runs out (or by a script), picked up again from the floor.
  OptionPropSet* GetOptionProps() override { return propSet_; }
  OptionPropSet* GetOptionPropSet() const { return propSet_; }
  // Prop i held (0/1) for the character with props; 2 reads prop 1; 0 otherwise.
  int32_t GetSpecialFlag(int32_t i) const;
  // Option-prop values of prop k: current durability, displayed durability, maximum.
  void GetPropValues(Fixed out[3], int32_t k) const;
  Fixed GetPropDamageTimer() const { return propDamageTimer_; }
  int32_t GetPropHoldPoint(int32_t k) const { return k >= 0 && k < 2 ? propHoldPoint_[k] : -1; }
  void InitProps();
  void EquipProp(int32_t i, int32_t playEffect, int32_t award);
  void SetSubObjectState(int32_t i);
  void DamageProps(Fixed amount);
  void UpdateProps(Fixed step);
  // Durability recovers toward its displayed value once the damage display has run out.
  void UpdatePropDurability(Fixed step);
  void SetGimmickNodeVisible(int32_t visible, int32_t slot);
  void ResetGimmickNodes();
  int32_t GetGimmickNode(int32_t slot) const { return slot >= 0 && slot < kGimmickNodeCount ? gimmickNodes_[slot] : -1; }
  // The landing sounds the attachment job noted, played on the main thread after the jobs.
  void PlayQueuedPropVoices();
  // The world matrix of the node that carries prop i.
  void GetHoldPointMatrix(int32_t i, Mat44& out) const;

  // ---- script events and script commands ----
  void OnScriptStart(int32_t chained) override;
  void OnScriptFrame() override;
  int32_t TestScriptCondition(const void* record) override;
  void OnBlendTrack(int32_t id, int32_t kind, const float rates[6], const float weights[6],
                    float elapsed) override;
  void OnBoxTrack(const ScriptBoxRecord* record, int32_t hitClass, int32_t key) override;
  void OnWindowTrack(const void* record, int32_t key) override;
  void OnMaskTrack(const void* record) override;
  void OnKeyedTrack(const void* record, int32_t key) override;
  void OnCommandTrack(const void* record) override { ExecuteScriptCommand(record); }
  void OnKeyedMaskTrack(const void* record, int32_t key) override;
  void OnOpponentTrack(const void* record) override;
  void ExecuteScriptCommand(const void* record);
  // The character's movement step: the base step, the script's root displacement, the ground.
  void StepMovement(Fixed dt);
  void PlaySoundCue(int32_t cue, uint32_t* out, const Vec4* position, int32_t arg);
  void PlayVoiceCue(int32_t cue);
  void PlayVoiceAt(int32_t cue, uint32_t* out, const Vec4* position);
  void PlayGroundSound(int32_t cue, uint32_t* out);
  void PlayNarration(int32_t line);
  // Stops the playing voice unless it is a throw voice (kind 3) while holding or held.
  void StopVoiceForMove();
  void StopSoundHandle(uint32_t* handle);
  int32_t GetVoiceKind() const { return voiceKind_; }
  Fixed GetScriptTimeScale() const { return scriptTimeScale_; }
  const Vec4& GetRootDisplacement() const { return rootDisplacement_; }
  int32_t HasLeftGround() const { return leftGround_; }
  const ArmourWindow& GetArmourWindow(int32_t i) const { return armourWindows_[i]; }
  const int32_t* GetHoldParameters() const { return holdParameters_; }
  int32_t GetPendingMoveSound() const { return pendingMoveSound_; }
  int32_t GetPendingMoveVoice() const { return pendingMoveVoice_; }
  int32_t GetPendingMoveEffect() const { return pendingMoveEffect_; }
  void ThrowBreak();
  void SpawnEffectObject(int32_t action, int32_t point);

  // ---- hits, reactions and damage ----
  // Records a hit of an attack box (a CollisionBox of another object's pool) on the body parts
  // of bodyMask; the collision passes call it, the reaction comes later in the frame.
  void ReceiveHit(void* attackBox, uint32_t bodyMask) override;
  // The recorded hit's consequences: row, guard, damage, gauges, sounds, effects, stops.
  void ApplyHitReaction();
  // Enters the reaction state and clears the record.
  void ApplyHitResult();
  // Damage flags: 2 options and combo scaling, 4 stays recoverable, 8 cannot knock out, 0x40 no
  // revenge gain, 0x80 keeps the recovery delay, 0x100 guarded. 1 when this knocked out.
  int32_t TakeDamage(Fixed damage, uint32_t flags, int32_t comboWeight);
  void CountHitKind(BattleCharacter* attacker, int32_t weight);
  void AddComboHit(BattleCharacter* attacker, int32_t score);
  void EndCombo();
  void UpdateShakeOffset(Fixed step);
  void SpawnSystemEffect(int32_t flag);
  int32_t GetOwnOption(int32_t k) const { return GaugeOption(k); }
  static void AwardPlayerBonus(BattleCharacter* character, int32_t kind);
  static void AddPlayerStatistic(BattleCharacter* character, int32_t k);
  int32_t GetHitType() const { return hitType_; }
  int32_t GetHitHeight() const { return hitHeight_; }
  uint32_t GetHitFlags() const { return hitFlags_; }
  int32_t GetHitRow() const { return hitRow_; }
  const DamageRow* GetHitRowRecord() const { return hitRowRecord_; }
  BattleObject* GetHitter() const { return hitter_; }
  const Vec4& GetHitPosition() const { return hitPosition_; }
  int32_t GetArmourState() const { return armourState_; }
  int32_t GetAttackContact() const { return attackContact_; }
  int32_t GetJuggleCounter() const { return juggleCounter_; }
  int32_t GetComboHits() const { return comboHits_; }
  int32_t GetMaxComboHits() const { return maxComboHits_; }
  int32_t GetComboWeight() const { return comboWeight_; }
  int32_t GetComboScore() const { return comboScore_; }
  Fixed GetDamageTaken() const { return damageTaken_; }
  Fixed GetDamagePercent() const { return damagePercent_; }
  Fixed GetComboDamage() const { return comboDamage_; }
  Fixed GetMaxComboDamage() const { return maxComboDamage_; }
  int32_t GetFinishPose() const { return finishPose_; }
  int32_t IsRecoveryAllowed() const { return recoveryAllowed_; }
  const Vec4& GetShakeOffset() const { return shakeOffset_; }
  int32_t GetReversalAwarded() const { return reversalAwarded_; }
  // Row `row` of damage set `set` of the character's own script block (null when absent).
  const DamageRow* GetOwnDamageRow(int32_t set, int32_t row) const;
  void SetKnockedOut(int32_t v) { knockedOut_ = v; }
  void ResetHitState();

 private:
  int32_t ChooseHitRow(int32_t* guard, int32_t guardRequest, int32_t armoured, int32_t air, int32_t crouch,
                       int32_t* counter);
  int32_t HeightClass(int32_t guard, int32_t guardRequest, int32_t air, int32_t crouch) const;
  void PlayHitSounds(const DamageRow* row, int32_t armoured, int32_t specialArmour);
  void PlayHitEffects(const DamageRow* row, int32_t armoured, int32_t specialArmour);
  void ApplyHitStops(const DamageRow* row, int32_t armoured, int32_t reactionScript);
  void AnnounceLowVitality(Fixed ratioBefore);
  int32_t CommandHandler(int32_t kind, const int32_t* d);
  void JumpToward(float vx, float vy, float g);
  int32_t SteerRequest(uint32_t mask);
  void LookUpBones();
  void ComputeReferencePose(int32_t entry);
  void CreateBoxPools();
  void ReleaseBoxPools();
  void ClearSpecialBlock();
  void PrepareLayer(int32_t i);

  uint16_t comCondition_[3] = {};
  int32_t contactHeight_ = -1;  // reach byte of the last attack box that reached the body

  // Colour fade.
  float colorFade_[12] = {};
  uint32_t fadeWords_[2] = {};
  int32_t hasColorFade_ = 0;

  // Transforms.
  Mat44 worldMatrix_;
  Mat44 previousWorldMatrix_;
  Mat44 secondMatrices_[2];
  Mat44 pointMatrices_[kPointMatrixCount];
  Mat44 previousPointMatrices_[kPointMatrixCount];
  Mat44 modelRotation_;
  Mat44 previousModelRotation_;
  Vec4 rotationAngles_;
  Vec4 targetYaw_;
  Vec4 worldOffset_;
  Vec4 points_[kBodyPointCount];
  Vec4 previousPoints_[kBodyPointCount];
  Vec4 point38Offset_;
  Vec4 groundAnchor_;
  Vec4 smoothedCentre_;
  Vec4 extraVectors_[5];
  Vec4 standingHeight_;
  int32_t pinFlag_ = 0;
  int32_t previousStopRunning_ = 0;

  // Data and resources.
  CharacterDataBlocks dataBlocks_;
  ModelInstance* mainModel_ = nullptr;
  MaterialLibrary* mainMaterials_ = nullptr;
  TextureList* textureList_ = nullptr;
  ModelInstance* secondModel_ = nullptr;
  ModelInstance* thirdModel_ = nullptr;
  MaterialLibrary* thirdMaterials_ = nullptr;
  ModelInstance* attachmentModels_[2] = {};
  int32_t modelBones_[kBodyPointCount];
  int32_t motionBones_[kBodyPointCount];
  int32_t nodeGroups_[kNodeGroupCount];
  int32_t gimmickNodes_[kGimmickNodeCount];
  Motion* ownMotions_[3] = {};
  Motion* opponentMotions_[2] = {};
  Motion* motionSet1_ = nullptr;
  Motion* motionSet2_ = nullptr;
  Motion* currentMotion_ = nullptr;
  ActionScriptPlayer* scriptPlayers_[2] = {};
  void* poolBlocks_[kBoxPoolCount] = {};
  CollisionBoxPool* ownPools_[kBoxPoolCount] = {};
  BattleCharacter* opponent_ = nullptr;

  // Action state (the state machine writes these).
  int32_t stateKind_ = 0;
  int32_t previousStateKind_ = 0;
  int32_t stateValue_ = 0;
  int32_t previousStateValue_ = 0;
  Fixed previousStateTime_ = 0;
  int32_t requestedKind_ = -1;
  int32_t requestedValue_ = 0;
  int32_t stateParam_ = -1;
  int32_t scriptEnded_ = 0;
  int32_t scriptEndHandled_ = 0;
  CommandInterpreter* commandInterpreter_ = nullptr;
  MoveListEntry moveLists_[16] = {};
  CancelWindow cancelWindows_[15] = {};
  MoveCandidate moveCandidate_ = {nullptr, -1, -1, 0, 0, -1};
  CurrentMove currentMove_ = {nullptr, nullptr, -1, -1, 0, 0};
  int32_t pendingMoveEffect_ = -1;
  int32_t pendingMoveVoice_ = -1;
  int32_t pendingMoveSound_ = -1;
  int32_t reversalAwarded_ = 0;
  int32_t pendingPose_ = -1;
  int32_t pendingPoseNow_ = 0;
  int32_t scriptBank_ = 0;
  int32_t savedAirFlag_ = 0;
  int32_t turned_ = 0;
  Fixed reactionTime_ = 0;
  Fixed downTime_ = 0;
  Fixed vitalityDelay_ = 0;
  Fixed superDelay_ = 0;
  Fixed stunDelay_ = 0;
  Fixed stunTimer_ = 0;
  Fixed stunTimerStart_ = 0;
  int32_t comboInStun_ = 0;
  int32_t reverseFacing_ = 0;
  int32_t faceLock_ = 0;
  uint32_t frameFlags_ = 0x1110F;
  int32_t knockedOut_ = 0;
  uint32_t finishFlags_ = 0;
  int32_t revengeState_ = 0;
  int32_t optionFlag_ = 0;
  Fixed recoveryTime_ = 0;
  Fixed recoveryEstimate_ = 0;
  Fixed landingLock_ = 0;
  Fixed stateTime_ = 0;
  int32_t stateEntered_ = 0;
  int32_t stateSubStep_ = 0;
  int32_t neutralCancel_ = 0;
  int32_t requestedMoveList_ = -1;
  int32_t attackContact_ = 0;
  int32_t reactionKind_ = 0;
  int32_t reactionValue_ = 0;
  int32_t reactionFlag_ = 0;
  Fixed slideTime_ = 0;
  int32_t landed_ = 0;
  int32_t holdingOpponent_ = 0;
  int32_t heldByOpponent_ = 0;
  int32_t holdParams_[3] = {-1, -1, -1};

  // Script events.
  Vec4 rootDisplacement_;
  Vec4 scriptOrigin_;
  int32_t leftGround_ = 0;
  ArmourWindow armourWindows_[8] = {};
  int32_t holdParameters_[3] = {0, -1, -1};
  int32_t voiceKind_ = 0;
  uint32_t exclusiveSoundHandle_ = 0xFFFFFFFFu;
  uint32_t groundSoundHandle_ = 0xFFFFFFFFu;
  int32_t blendKind_ = -1;
  float blendWeights_[6] = {};
  float blendElapsed_ = 0.0f;

  // The hit record of this frame and the combo counted against the character.
  int32_t hitType_ = -1;
  int32_t hitHeight_ = -1;
  uint32_t hitAttributes_ = 0;
  uint32_t hitFlags_ = 0;
  int32_t hitLevel_ = -1;
  int32_t hitId_ = -1;
  BattleObject* hitter_ = nullptr;
  const DamageRow* damageSet_ = nullptr;
  const DamageRow* hitRowRecord_ = nullptr;
  int32_t hitRow_ = -1;
  int32_t juggleAdd_ = 0;
  Vec4 hitPosition_;
  Vec4 hitDirection_;
  int32_t armourState_ = 0;
  int32_t recoveryAllowed_ = 1;
  Fixed damageTaken_ = 0;
  Fixed damagePercent_ = 0;
  Fixed comboDamage_ = 0;
  Fixed maxComboDamage_ = 0;
  int32_t finishPose_ = 0;
  int32_t comboHits_ = 0;
  int32_t maxComboHits_ = 0;
  int32_t comboScore_ = 0;
  int32_t juggleCounter_ = -1;
  int32_t comboWeight_ = 0;
  uint32_t comboHitFlags_ = 0;
  int32_t lastCountedHitId_ = -1;
  Vec4 shakeOffset_;

  // Boxes.
  CollisionBox bodyBoxes_[kBodyPartCount];
  CollisionBox previousBodyBoxes_[kBodyPartCount];
  CollisionBox pushBoxes_[kPushBoxCount];
  CollisionBox previousPushBoxes_[kPushBoxCount];
  CollisionBox throwBoxes_[kPushBoxCount];
  CollisionBox previousThrowBoxes_[kPushBoxCount];
  Vec4 bodyBoundsMin_;
  Vec4 bodyBoundsMax_;
  Vec4 bodyCentre_;
  uint32_t vulnerabilityMasks_[4] = {};
  uint32_t effectiveMasks_[4] = {};
  BodyBoxAdjustment boxAdjustments_[kBoxAdjustmentCount] = {};
  uint32_t partFlags_[kBodyPartCount] = {};

  // Identity and gauges.
  float referenceHeights_[3] = {};
  int32_t playerIndex_;
  int32_t opponentIndex_ = -1;
  int32_t characterId_ = -1;
  int32_t costume_ = -1;
  int32_t colour_ = -1;
  const CharacterParamRow* characterParams_ = nullptr;
  const uint32_t* costumeParams_ = nullptr;
  int32_t controlEnabled_ = -1;
  CharacterGauge gauges_[kGaugeCount] = {};
  uint32_t voiceHandle_ = 0xFFFFFFFFu;
  uint32_t soundHandles_[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  int32_t voiceState_ = 0;

  // Look-at.
  Vec4 lookAtLimits_[kLookAtLimitCount];
  const int32_t* lookAtBones_ = nullptr;
  Vec4 headTarget_;
  Vec4 eyeTarget_;
  float headWeight_ = 0.0f;
  float eyeWeight_ = 0.0f;
  int32_t dynamicsDriveState_ = 0;
  ScdChains* dynamics_ = nullptr;

  // Character module and collision passes.
  Fixed timeScale_ = kFixedOne;
  int32_t thirdModelShown_ = 0;
  uint32_t pushContact_ = 0;
  uint32_t wallContact_ = 0;
  int32_t attackFacing_ = 0;

  // Facing and drawing.
  Fixed scriptTimeScale_ = kFixedOne;
  Fixed scriptTimeScaleBefore_ = kFixedOne;
  int32_t facing_ = -1;
  int32_t sideToFace_ = -1;
  int32_t mirrored_ = 0;
  int32_t drawSuppressed_ = 0;
  int32_t drawEnabled_ = 1;
  int32_t hidden_ = 0;

  // Motion layers.
  int32_t layerCount_ = 1;
  Motion* layers_[2] = {};
  Vec4* layerRotations_[2] = {};
  uint32_t layerFlags_[2] = {};
  Motion* overrideMotion_ = nullptr;
  uint32_t overrideFlags_ = 0;
  Motion* extraMotion_ = nullptr;
  uint32_t extraFlags_ = 0;
  Motion* outputMotion_ = nullptr;
  Motion* history_[kMotionHistory] = {};
  Vec4 historyRotations_[kMotionHistory];
  int32_t historyIndex_ = 0;
  int32_t selectedHistory_ = 0;
  Vec4 layerRotationStore_[2];
  int32_t transitionKind_ = -1;
  float groupOffsets_[6] = {};
  float crossFadeWeights_[6] = {};
  float transitionFrameOffset_ = 0.0f;
  int32_t blendReset_ = 0;
  int32_t layerWeightMode_ = 0;
  float directWeight_ = 0.0f;
  float fadeWeight_ = 0.0f;
  float selectedWeight_ = 0.0f;
  int32_t floorNodes_[4] = {-1, -1, -1, -1};
  int32_t copyNodes_[2] = {-1, -1};
  int32_t correctionNodes_[2] = {-1, -1};
  SpecialValues specials_ = {};

  // Motion players of the script and their layers.
  int32_t motionSlot_ = 0;
  int32_t previousMotionSlot_ = 0;
  MotionLayerRecord motionLayers_[2] = {};
  int32_t motionLayerCount_ = 0;
  ExtraLayer extraLayers_[2] = {{nullptr, -1, 1.0f, 0.0f}, {nullptr, -1, 1.0f, 0.0f}};
  Vec4 motionRoots_[kMotionPlayerCount];
  float cameraMotionScale_ = 1.0f;
  Mat44 cameraPlacement_;
  int32_t freezePoseSet_ = 0;
  int32_t poseMissing_ = 0;

  // Option props.
  void BuildProps();
  OptionPropSet* propSet_ = nullptr;
  int32_t propHeld_[2] = {};
  Fixed propDurability_[2] = {};
  Fixed propDisplayed_[2] = {};
  Fixed propMaximum_[2] = {};
  int32_t propHoldPoint_[2] = {-1, -1};
  Fixed propDamageTimer_ = 0;
  int32_t queuedPropVoice_[2] = {-1, -1};
  Vec4 queuedPropVoicePosition_[2];
};

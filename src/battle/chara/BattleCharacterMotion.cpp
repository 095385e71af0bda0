// Motion layers of a character: advancing, mirroring and root locks of the layers, the override
// smoothing, the cross-fade of a turn over six body groups, the second layer's weight, and the
// pose corrections after evaluation (floor clamp while held, per-character node edits).
#include <cmath>

#include <initializer_list>

#include "battle/BattleSystem.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "core/Quat.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/model/NodeChannel.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
// A layer is mirrored when mirrored_ differs from this bit. With the bit set, a mirrored
// character's layer plays unmirrored, and an unmirrored character's layer plays mirrored.
constexpr uint32_t kLayerInvertMirror = 0x8;
// Row indices in a node's row array: translations, and rotations in degrees (they go through
// kDegreesToRadians before QuatRotationXYZ).
constexpr int32_t kTranslationRow = 1;
constexpr int32_t kRotationRow = 2;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void MirrorIf(Motion* motion, bool mirror) {
  if (motion != nullptr && mirror) motion->Mirror();
}

// The y heading of a node's channel rotation as a unit vector of (0, 0, 1) turned about y.
Vec4 Heading(float degrees) {
  // Used only through the dot product in CrossFadeTurn, which compares two such unit vectors.
  Quat q;
  QuatRotationXYZ(q, 0.0f, degrees * kDegreesToRadians, 0.0f);
  Vec4 v = {0.0f, 0.0f, 1.0f, 0.0f};
  QuatRotateVector(v, q);
  return v;
}

}  // namespace

void BattleCharacter::SetLayer(int32_t i, Motion* motion, uint32_t flags) {
  // Only layers 0 and 1 exist; any other index is ignored.
  if (i < 0 || i > 1) return;
  layers_[i] = motion;
  layerFlags_[i] = flags;
  // Points the layer's rotation at the character's own store, which PrepareLayer fills with
  // rotationAngles_; BuildPose instead points it at an entry of motionRoots_.
  layerRotations_[i] = &layerRotationStore_[i];
}

void BattleCharacter::SetTransition(int32_t kind, const float offsets[6]) {
  transitionKind_ = kind;
  // A null offsets pointer gives all six groups an offset of zero.
  for (int32_t j = 0; j < 6; ++j) groupOffsets_[j] = offsets != nullptr ? offsets[j] : 0.0f;
}

void BattleCharacter::PushHistory(Motion* motion) {
  // The ring advances before it writes, so the newest entry sits at historyIndex_ and the slot
  // after it holds the oldest one, which CrossFadeTurn case 3 reuses.
  historyIndex_ = (historyIndex_ + 1) % kMotionHistory;
  history_[historyIndex_] = motion;
  historyRotations_[historyIndex_] = rotationAngles_;
}

// Frozen only when no stop timer runs, some slow motion is active but not for this player, the
// opponent's script value has bit 0x40 set, and stateKind_ is at most 16.
bool BattleCharacter::IsFrozenBySlowMotion() const {
  if (stopTimer_.running) return false;
  const BattleSystem& battle = BattleSystem::Instance();
  if (!battle.IsAnySlowMotion() || battle.IsPlayerSlowMotion(playerIndex_)) return false;
  if (opponent_ == nullptr || !(opponent_->GetScriptValue() & 0x40)) return false;
  return stateKind_ <= 16;
}

void BattleCharacter::UpdateMotionLayers() {
  const bool mirrored = mirrored_ != 0;
  for (Motion* motion : {overrideMotion_, extraMotion_}) {
    if (motion == nullptr) continue;
    const uint32_t flags = motion == overrideMotion_ ? overrideFlags_ : extraFlags_;
    motion->Update();
    // The override and extra motions are advanced first and then mirrored, so mirroring applies to
    // the freshly updated rows.
    MirrorIf(motion, mirrored != ((flags & kLayerInvertMirror) != 0));
  }
  // The override eases toward the output. x is 1 while the stop timer runs, 0.05 times the
  // slow-motion scale while frozen, and otherwise 0.25 times the player's frame step; for example,
  // a step of 1.0 gives x 0.25 and a blend weight of 0.75.
  if (overrideMotion_ != nullptr && outputMotion_ != nullptr && outputMotion_ != overrideMotion_) {
    float x;
    if (stopTimer_.running) {
      x = 1.0f;
    } else if (IsFrozenBySlowMotion()) {
      Fixed scale;
      BattleSystem::Instance().GetSlowMotionScale(&scale);
      x = 0.05f * FixedToFloat(scale);
    } else {
      x = 0.25f * BattleSystem::Instance().GetPlayerFrameStepF(playerIndex_);
    }
    overrideMotion_->BlendSimple(*outputMotion_, 1.0f - x);
  }
  // The output resets to layer 0 every frame; CrossFadeTurn may later set it again after blending.
  outputMotion_ = layers_[0];
  // At most two layers are prepared, whatever layerCount_ holds.
  for (int32_t i = 0; i < layerCount_ && i < 2; ++i) PrepareLayer(i);
}

void BattleCharacter::PrepareLayer(int32_t i) {
  Motion* motion = layers_[i];
  if (motion == nullptr) return;
  // Whether the motion was sampled before this pass decides both the update and the held height
  // correction, so the correction is applied only on the pass that samples it.
  const bool sampledBefore = motion->IsSampled();
  if (motion->IsBound() && !sampledBefore) motion->Update();
  if (layerRotations_[i] != nullptr) *layerRotations_[i] = rotationAngles_;
  if (!sampledBefore && heldByOpponent_) HeightCorrectWhileHeld(motion);

  // The low three bits lock the root translation in x, y and z.
  const uint32_t locks = layerFlags_[i] & 0x7;
  const int32_t base = motion->GetSkeleton().BaseNode();
  if (locks != 0 && base >= 0 && base < motion->NodeCount()) {
    Vec4& root = motion->NodeRows(base)[kTranslationRow];
    Vec4 removed = {};
    if (locks & 0x1) { removed.x = root.x; root.x = 0.0f; }
    if (locks & 0x2) { removed.y = root.y; root.y = 0.0f; }
    if (locks & 0x4) { removed.z = root.z; root.z = 0.0f; }
    // Later nodes with absolute translation lose the same offset, so they keep their place
    // relative to the locked root. For example, with a locked root x of 0.4, a child at x 1.0
    // becomes 0.6.
    for (int32_t node = base + 1; node < motion->NodeCount(); ++node) {
      if (!(motion->NodeFlags(node) & kChannelAbsoluteTranslation)) continue;
      Vec4& t = motion->NodeRows(node)[kTranslationRow];
      t.x -= removed.x;
      t.y -= removed.y;
      t.z -= removed.z;
    }
  }
  // Mirroring comes after the locks, so the zeroed axes are taken from the unmirrored rows.
  MirrorIf(motion, (mirrored_ != 0) != ((layerFlags_[i] & kLayerInvertMirror) != 0));
}

void BattleCharacter::HeightCorrectWhileHeld(Motion* layer) {
  if (layer == nullptr || opponent_ == nullptr || characterId_ < 0 || characterId_ >= kRosterSize) return;
  const int32_t base = layer->GetSkeleton().BaseNode();
  if (base < 0 || base >= layer->NodeCount()) return;
  const Vec4* rows = layer->NodeRows(base);
  const float y = rows[kTranslationRow].y;
  const float x = rows[kTranslationRow].x;
  const float k = CharacterSize(characterId_);
  const float sideways = std::fabs(x) < 2.0f ? std::fabs(x) : 2.0f;
  // Lowering grows with the character's size shortfall and the root height, and shrinks as |x|
  // approaches 2. For example, k 0.9, y 1.0 and x 0.5 give 0.1 × 1.0 × 0.75 = 0.075; any |x| of 2
  // or more gives 0.
  float amount = (1.0f - k) * y * (1.0f - sideways * 0.5f);
  Quat q;
  QuatRotationXYZ(q, rows[kRotationRow].x * kDegreesToRadians, rows[kRotationRow].y * kDegreesToRadians,
                  rows[kRotationRow].z * kDegreesToRadians);
  Vec4 up = {0.0f, 1.0f, 0.0f, 0.0f};
  QuatRotateVector(up, q);
  // Scaled by how upright the root is: full when the rotated up axis points straight up, zero when
  // it is level or points down.
  amount *= Clamp01(up.y);
  const float limit = k * 1.12076f * 0.5f;
  // A root at or above the limit is never pushed below it. For example, k 1 gives a limit of about
  // 0.5604, so y 0.6 with an amount of 0.1 is cut to an amount of about 0.0396.
  if (y >= limit && limit > y - amount) amount = y - limit;
  // The same lowering goes to the root and to the opponent's two correction nodes; invalid indices
  // are skipped.
  const int32_t nodes[3] = {base, opponent_->correctionNodes_[0], opponent_->correctionNodes_[1]};
  for (int32_t node : nodes) {
    if (node < 0 || node >= layer->NodeCount()) continue;
    layer->NodeRows(node)[kTranslationRow].y -= amount;
  }
}

void BattleCharacter::CrossFadeTurn() {
  // A kind of -1 turns the cross-fade off.
  if (transitionKind_ == -1) return;
  const BattleSystem& battle = BattleSystem::Instance();
  // Skipped while another player's slow motion is running.
  if (battle.IsAnySlowMotion() && !battle.IsPlayerSlowMotion(playerIndex_)) return;
  Motion* target = layers_[0];
  if (target == nullptr) return;
  const Vec4* targetRotation = layerRotations_[0] != nullptr ? layerRotations_[0] : &rotationAngles_;
  Motion* source = nullptr;
  const Vec4* sourceRotation = nullptr;
  bool inverted = false;
  // Kinds 0 and 1 fade from layer 1 (0 inverted and skipped after a blend reset); kind 2 fades
  // from the selected history slot when one layer plays and the script is not looping; kind 3
  // fades from the oldest ring slot, resampled at the script's first motion key.
  switch (transitionKind_) {
    case 0:
    case 1:
      if (transitionKind_ == 0) {
        if (blendReset_) return;
        inverted = true;
      }
      if (layerCount_ != 2) return;
      source = layers_[1];
      sourceRotation = layerRotations_[1];
      break;
    case 2:
      if (blendReset_ || layerCount_ != 1) return;
      inverted = true;
      if (GetScriptLoopCount() > 0) return;
      source = history_[selectedHistory_];
      sourceRotation = &historyRotations_[selectedHistory_];
      break;
    case 3: {
      if (layerCount_ != 1) return;
      const bool mirror = (mirrored_ != 0) != (reverseFacing_ != 0);
      const int32_t h = (historyIndex_ + 1) % kMotionHistory;
      source = history_[h];
      // In kind 3 the source's root rotation is replaced by targetYaw_ before it is compared.
      historyRotations_[h] = targetYaw_;
      sourceRotation = &historyRotations_[h];
      const ScriptTrack* track = FindScriptTrack(GetScriptEntryIndex(), kTrackMotion);
      if (source != nullptr && track != nullptr) {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(track) + track->dataOffset;
        for (int32_t j = 0; j < track->rangeCount; ++j) {
          ScriptMotionElement key;
          std::memcpy(&key, data + j * sizeof key, sizeof key);
          // Only the first key whose flags are zero is used; the loop stops after sampling it.
          if (key.flags != 0) continue;
          source->SetAnimation(key.motion);
          source->SetFrameF(static_cast<float>(key.firstFrame) + transitionFrameOffset_);
          source->Update();
          if (mirror) source->Mirror();
          break;
        }
      }
      break;
    }
    default:
      return;
  }
  // Nothing is blended without a source and its rotation, or when the source is the target itself.
  if (source == nullptr || sourceRotation == nullptr || source == target) return;

  const int32_t targetBase = target->GetSkeleton().BaseNode();
  const int32_t sourceBase = source->GetSkeleton().BaseNode();
  const float targetYaw = targetBase >= 0 && targetBase < target->NodeCount()
                              ? target->NodeRows(targetBase)[kRotationRow].y : 0.0f;
  const float sourceYaw = sourceBase >= 0 && sourceBase < source->NodeCount()
                              ? source->NodeRows(sourceBase)[kRotationRow].y : 0.0f;
  // The layer rotations are in radians, but the root yaws are in degrees, so the difference is
  // converted before it is added.
  const float d = (targetRotation->y - sourceRotation->y) * kRadiansToDegrees;
  // base is 0 when the headings match and rises to 1 at 90 degrees apart or more, since a negative
  // dot product clamps to 0.
  const float base = 1.0f - Clamp01(Vec3Dot(Heading(targetYaw), Heading(sourceYaw + d)));

  MotionBlendGroup groups[kNodeGroupCount];
  int32_t groupCount = 0;
  for (int32_t j = 0; j < kNodeGroupCount; ++j) {
    // Groups without a node group are skipped, so groupCount can be less than kNodeGroupCount.
    if (nodeGroups_[j] < 0) continue;
    // For example, base 0.3 with an offset of 0.2 gives 0.5 (0.5 again when inverted), and an
    // offset of -0.5 gives 0, or 1 when inverted.
    float weight = Clamp01(base + groupOffsets_[j]);
    if (inverted) weight = 1.0f - weight;
    crossFadeWeights_[j] = weight;
    groups[groupCount++] = MotionBlendGroup{nodeGroups_[j], weight};
  }
  MotionBlendParams params;
  QuatRotationXYZ(params.rotation, targetRotation->x - sourceRotation->x,
                  targetRotation->y - sourceRotation->y, targetRotation->z - sourceRotation->z);
  params.flags = kBlendByGroups;
  params.groups = groups;
  params.groupCount = groupCount;
  target->Blend(*source, params);
  // The target now holds the blended pose and becomes the output.
  outputMotion_ = target;
}

void BattleCharacter::SelectLayerWeight() {
  // Modes 0 and 1 use the direct weight, 2 the fade weight, and 3 its complement; any other mode
  // keeps the previous selectedWeight_.
  switch (layerWeightMode_) {
    case 0:
    case 1:
      selectedWeight_ = directWeight_;
      break;
    case 2:
      selectedWeight_ = fadeWeight_;
      break;
    case 3:
      selectedWeight_ = 1.0f - fadeWeight_;
      break;
    default:
      break;
  }
}

void BattleCharacter::ClampNodesToFloor() {
  // Only a character held by its opponent is kept above the floor.
  if (!heldByOpponent_ || mainModel_ == nullptr) return;
  for (int32_t node : floorNodes_) {
    if (node < 0 || node >= mainModel_->NodeCount()) continue;
    Mat44 world;
    Mat44MultiplySafe(world, mainModel_->WorldMatrices()[node], mainModel_->Root());
    // Nodes whose world height is above zero are left alone. Lower ones get height 0 and are
    // written back through SecondRoot, after AdvancePose as in ApplyNodeEdits.
    if (world.m[3][1] > 0.0f) continue;
    world.m[3][1] = 0.0f;
    mainModel_->AdvancePose(kAdvanceNodeEdit);
    Mat44MultiplySafe(mainModel_->WorldMatrices()[node], world, mainModel_->SecondRoot());
  }
}

void BattleCharacter::ApplyNodeEdits() {
  if (mainModel_ == nullptr) return;
  // Character 16 turns its CORE node about z by specials_.angles[2], which UpdateSpecialValues
  // advances.
  if (characterId_ == 16) {
    const int32_t core = SkeletonFindNode(mainModel_->Model().skeleton, "CORE");
    if (core < 0 || core >= mainModel_->NodeCount()) return;
    mainModel_->AdvancePose(kAdvanceNodeEdit);
    Mat44& m = mainModel_->WorldMatrices()[core];
    Mat44 turned;
    Mat44PreRotateZ(turned, m, specials_.angles[2]);
    m = turned;
  } else if (characterId_ == 9) {
    // The mirrored sense flips when the script player is not this player's own, and flips again
    // when state bit 0x800000 is set; the node is copied only when the result is true.
    bool m = mirrored_ != 0;
    if (scriptPlayer_ != nullptr && playerIndex_ >= 0 && playerIndex_ < 2 &&
        scriptPlayer_ != scriptPlayers_[playerIndex_]) {
      m = !m;
    }
    const bool copy = (stateFlags_ & 0x800000) ? !m : m;
    const int32_t from = copyNodes_[0];
    const int32_t to = copyNodes_[1];
    if (!copy || from < 0 || to < 0 || from >= mainModel_->NodeCount() || to >= mainModel_->NodeCount()) return;
    mainModel_->AdvancePose(kAdvanceNodeEdit);
    mainModel_->WorldMatrices()[to] = mainModel_->WorldMatrices()[from];
  }
}

void BattleCharacter::UpdateSpecialValues(Fixed step) {
  const float f = FixedToFloat(step);
  // The per-step rate is step/60, or step/15 when rateSlow is set; a step of 1.0 gives 1/60.
  const float e = f * (specials_.rateSlow ? 1.0f / 15.0f : 1.0f / 60.0f);
  const bool stopped = stopTimer_.running != 0;
  if (characterId_ == 15) {
    if (!stopped) {
      // Without rateSlow the sign is forced to -1, so the fade runs down to 0.
      if (!specials_.rateSlow) specials_.rateSign = -1.0f;
      specials_.fade = Clamp01(specials_.fade + specials_.rateSign * e);
    }
  } else if (characterId_ == 16) {
    const float e16 = e * 0.5f;
    if (!stopped) {
      // With rateSlow the phase moves by a quarter of e, clamped to 0..1; otherwise it eases
      // toward 1 when knocked out and toward 0 otherwise, by a fraction e of the gap.
      if (specials_.rateSlow) {
        specials_.phase = Clamp01(specials_.phase + specials_.rateSign * e16 * 0.5f);
      } else {
        specials_.rateSign = 1.0f;
        const float goal = IsKnockedOut() ? 1.0f : 0.0f;
        specials_.phase += (goal - specials_.phase) * e16 * 2.0f;
      }
      if (specials_.phase < 0.0f) specials_.phase = 0.0f;
      if (specials_.phase > 2.0f) specials_.phase -= 2.0f;
    }
    // Splits the phase into two outputs. For example, a phase of 1.4 gives 2.5 and 1.0.
    specials_.fadeOutputs[0] = (specials_.phase < 1.0f ? specials_.phase : 1.0f) * 2.5f;
    specials_.fadeOutputs[1] = (specials_.phase - 1.0f > 0.0f ? specials_.phase - 1.0f : 0.0f) * 2.5f;
    if (!stopped) {
      for (int32_t i = 0; i < 3; ++i) {
        // While knocked out, each angular speed loses a fraction e of itself per call.
        if (IsKnockedOut()) specials_.angularSpeeds[i] -= specials_.angularSpeeds[i] * e16 * 2.0f;
        // The angle and half the step's turn are summed in integer units and masked to 16 bits, so
        // the angle wraps within a fixed range instead of growing.
        const int32_t units = static_cast<int32_t>(std::lround(specials_.angles[i] * 10430.378f)) +
                              static_cast<int32_t>(std::lround(0.5f * f * specials_.angularSpeeds[i] * 10430.378f));
        specials_.angles[i] = static_cast<float>(units & 0xFFFF) * 9.58738e-5f;
      }
    }
  }
}

void BattleCharacter::ClearSpecialBlock() { specials_ = SpecialValues{}; }

void BattleCharacter::ResetSpecials() {
  // A zero w on smoothedCentre_ makes the next UpdateGroundAnchor snap to its target.
  groundAnchor_ = smoothedCentre_ = Vec4{};
  extraVectors_[0] = extraVectors_[1] = Vec4{};
  ClearSpecialBlock();
  if (characterId_ == 16) {
    specials_.rateSign = 1.0f;
    // Character 16 starts with a positive sign and a turning speed about z; every other special
    // value is zero.
    specials_.angularSpeeds[2] = 0.034906585f;
  }
}

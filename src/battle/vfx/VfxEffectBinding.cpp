// Post-effect bindings: an effect animates post-effect parameters by keys over its time and
// gives them back from the snapshot when the binding ends.
#include <cstring>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/VfxBvsTable.h"
#include "battle/vfx/VfxEffect.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxPostEffectSnapshot.h"
#include "graphics/post/PostEffectRenderer.h"

namespace {

constexpr int32_t kKeyFloats = 8;        // time, p1..p7
constexpr int32_t kFocusKeyFloats = 16;  // time, p1..p14, switch

PostEffectParams& Params() { return PostEffectRenderer::Instance().params; }
VfxPostEffectSnapshot& Snapshot() { return VfxPostEffectSnapshot::Instance(); }

// Words 1-12 of the blur parameters: three sets of four values.
float& BlurWord(PostEffectParams& p, int32_t word) {
  // Word w is component (w - 1) % 4 of set (w - 1) / 4. For example, word 11 is set 2's z and word
  // 5 is set 1's x.
  Vec4& set = p.blurParams[(word - 1) / 4];
  float* values = &set.x;
  return values[(word - 1) % 4];
}

float SnapshotBlurWord(int32_t word) {
  const Vec4& set = Snapshot().blurSets[(word - 1) / 4];
  const float* values = &set.x;
  return values[(word - 1) % 4];
}

float KeyValue(const uint8_t* keys, int32_t key, int32_t stride, int32_t value) {
  float f;
  // Keys are rows of stride 4-byte values. Key 2, value 3 with stride 8 sits at byte (2*8+3)*4 =
  // 76.
  std::memcpy(&f, keys + (static_cast<size_t>(key) * stride + value) * 4, 4);
  return f;
}

int32_t KeyWord(const uint8_t* keys, int32_t key, int32_t stride, int32_t value) {
  int32_t w;
  std::memcpy(&w, keys + (static_cast<size_t>(key) * stride + value) * 4, 4);
  return w;
}

}  // namespace

void VfxEffect::UpdateBinding(float time) {
  // Interpolates linearly between the key at or before time and the next key, then writes the
  // result into the post-effect values of this kind.
  if (bindingKind_ == kVfxBindNone || record_ == nullptr || record_->keyCount <= 0) return;
  const uint8_t* keys = VfxBvsTable::BindingKeys(*record_);
  if (keys == nullptr) return;
  const int32_t stride = bindingKind_ == kVfxBindFocus ? kFocusKeyFloats : kKeyFloats;
  // A focus key spans two 32-byte units, so for focus the unit count is halved.
  const int32_t keyCount = bindingKind_ == kVfxBindFocus ? record_->keyCount / 2 : record_->keyCount;
  if (keyCount <= 0) return;
  // The end is the first float of the last 32-byte unit.
  float end;
  std::memcpy(&end, keys + static_cast<size_t>(record_->keyCount - 1) * kVfxBindingKeySize, 4);
  // A non-repeating binding past its end puts back the snapshot and sets its kind to none, so
  // later calls return at once.
  if (!(flags_ & kVfxBindingRepeats) && time > end) {
    EndBinding();
    return;
  }
  // Repeating bindings wrap time: end 2 with time 5 gives 1. Ends of 1 or less are not wrapped, so
  // the last key's values hold.
  if (end > 1.0f && time > end) {
    while (time > end) time -= end;
  }
  int32_t lower = 0;
  int32_t upper = -1;
  // Keys whose time falls below the current lower key are skipped. Example: times 0, 10 and 20
  // with time 12 give lower 1, upper 2 and f 0.2.
  for (int32_t k = 1; k < keyCount; ++k) {
    if (KeyValue(keys, k, stride, 0) < KeyValue(keys, lower, stride, 0)) continue;
    if (time < KeyValue(keys, k, stride, 0)) {
      upper = k;
      break;
    }
    lower = k;
  }
  // At or past the last key, both ends are the same key and f is 1.
  if (upper < 0) upper = lower;
  const float t0 = KeyValue(keys, lower, stride, 0);
  const float t1 = KeyValue(keys, upper, stride, 0);
  const float f = t1 - t0 > 0.0001f ? (time - t0) / (t1 - t0) : 1.0f;
  float p[15] = {};
  // p[1..14] hold the interpolated values. For focus, index 15 is read below as a whole word from
  // the lower key, without interpolation.
  for (int32_t i = 1; i < stride && i < 15; ++i) {
    const float a = KeyValue(keys, lower, stride, i);
    const float b = KeyValue(keys, upper, stride, i);
    p[i] = a + (b - a) * f;
  }
  PostEffectParams& params = Params();
  // Any player other than 1 uses player 0's blur words and snapshot entry.
  const int32_t player = params_.player == 1 ? 1 : 0;
  switch (bindingKind_) {
    case kVfxBindRadialBlur:
      params.blurMode = 0;
      BlurWord(params, 11) = p[2];
      BlurWord(params, 12) = p[3];
      params.radialBlur = 1;
      // The radial blur centres on the effect's position, with p1 as its fourth value.
      params.radialParams[0] = params_.position.x;
      params.radialParams[1] = params_.position.y;
      params.radialParams[2] = params_.position.z;
      params.radialParams[3] = p[1];
      break;
    case kVfxBindPlayerBlur: {
      VfxPlayerEffect& record = Snapshot().players[player];
      BattleEntity* character = VfxLinks().character(player);
      const int32_t facing = character != nullptr ? character->GetFacing() : record.rememberedFacing;
      // At time 0 the facing is remembered. After a turn, that frame writes the snapshot words
      // instead and remembers the new facing.
      if (time < 0.001f) record.rememberedFacing = facing;
      if (facing != record.rememberedFacing) {
        for (int32_t w = 1; w <= 4; ++w) BlurWord(params, w + 4 * player) = SnapshotBlurWord(w + 4 * player);
        record.rememberedFacing = facing;
        break;
      }
      for (int32_t w = 1; w <= 4; ++w) BlurWord(params, w + 4 * player) = p[w];
      // Words 11 and 12 are left to a running radial blur.
      if (params.radialBlur == 0) {
        BlurWord(params, 11) = p[5];
        BlurWord(params, 12) = p[6];
      }
      break;
    }
    case kVfxBindVfxBlur:
      BlurWord(params, 9) = p[1];
      BlurWord(params, 10) = p[2];
      if (params.radialBlur == 0) {
        BlurWord(params, 11) = p[3];
        BlurWord(params, 12) = p[4];
      }
      break;
    case kVfxBindFocus: {
      VfxPlayerEffect& record = Snapshot().players[player];
      record.focus[0] = 1.0f;
      for (int32_t w = 4; w <= 8; ++w) record.focus[w] = p[w - 3];
      // The state comes from the lower key only, and the colours change only while it is nonzero.
      record.state = KeyWord(keys, lower, stride, 15);
      if (record.state != 0) {
        record.colors[0] = Vec4{p[9], p[10], p[11], record.colors[0].w};
        record.colors[1] = Vec4{p[12], p[13], p[14], record.colors[1].w};
      }
      break;
    }
    case kVfxBindSelfShadow:
      params.selfShadowColor = Vec4{p[1], p[2], p[3], params.selfShadowColor.w};
      break;
    default:
      break;
  }
}

void VfxEffect::EndBinding() {
  // Puts back what this kind wrote, then sets the kind to none so UpdateBinding stops.
  PostEffectParams& params = Params();
  const VfxPostEffectSnapshot& snapshot = Snapshot();
  const int32_t player = params_.player == 1 ? 1 : 0;
  const auto restoreRadialPair = [&] {
    // Words 11 and 12 belong to a running radial blur, so they are restored only when none runs.
    if (params.radialBlur == 0) {
      BlurWord(params, 11) = SnapshotBlurWord(11);
      BlurWord(params, 12) = SnapshotBlurWord(12);
    }
  };
  switch (bindingKind_) {
    case kVfxBindRadialBlur:
      params.blurMode = 1;
      params.radialBlur = 0;
      BlurWord(params, 11) = SnapshotBlurWord(11);
      BlurWord(params, 12) = SnapshotBlurWord(12);
      for (int32_t i = 0; i < 3; ++i) params.radialParams[i] = snapshot.radialParams[i];
      break;
    case kVfxBindPlayerBlur:
      for (int32_t w = 1; w <= 4; ++w) BlurWord(params, w + 4 * player) = SnapshotBlurWord(w + 4 * player);
      restoreRadialPair();
      break;
    case kVfxBindVfxBlur:
      BlurWord(params, 9) = SnapshotBlurWord(9);
      BlurWord(params, 10) = SnapshotBlurWord(10);
      restoreRadialPair();
      break;
    case kVfxBindFocus: {
      VfxPlayerEffect& record = VfxPostEffectSnapshot::Instance().players[player];
      // Focus is reset from the global focus block and colour pair, not from the snapshot;
      // focus[0] goes back to 0 after UpdateBinding set it to 1.
      std::memcpy(record.focus, VfxGlobalFocusBlock(), sizeof record.focus);
      record.focus[0] = 0.0f;
      record.state = 0;
      record.colors[0] = VfxGlobalColorPair()[0];
      record.colors[1] = VfxGlobalColorPair()[1];
      break;
    }
    case kVfxBindSelfShadow:
      params.selfShadowColor = snapshot.selfShadowColor;
      break;
    default:
      break;
  }
  bindingKind_ = kVfxBindNone;
}

/*
 * Helpers shared by the scenes. They read the arcade system's coin flags, the credit manager's
 * blocks, the pad state and the session's volumes, and they drive the sound mixer. They keep no
 * state of their own beyond fixed tables.
 */
#include "scene/SceneHelpers.h"

#include "arcade/ArcadeSystem.h"
#include "arcade/credit/CreditManager.h"
#include "input/InputManager.h"
#include "scene/GameContext.h"
#include "sound/SoundMixer.h"

namespace {

constexpr int32_t kMusicVoice = 3;
constexpr int32_t kVoiceCueVoice = 12;
constexpr int32_t kSceneSheetSlot = 0;
constexpr int32_t kFirstEffectGroup = 2;
constexpr int32_t kLastEffectGroup = 5;

// By character 0..18.
constexpr int32_t kMusicGroups[19] = {0, 2, 1, 3, 2, 3, 1, 2, 1, 1, 1, 0, 1, 3, 3, 1, 0, 4, 4};

}  // namespace

int32_t IsAttractSkipRequested() {
  int32_t* requests = ArcadeSystem::Instance().CoinFlags();
  // A coin request is checked before the pads; every word except one holding -1 is reset to 0, so
  // the request is answered once.
  if (requests[0] == 1 || requests[1] == 1) {
    for (int32_t side = 0; side < 2; ++side) {
      if (requests[side] != -1) requests[side] = 0;
    }
    return 1;
  }
  const GameContext& context = GameContext::Instance();
  // Only the sides the context counts as devices are polled, two at most; START on a side without
  // credit does not skip.
  for (int32_t side = 0; side < context.deviceCount && side < 2; ++side) {
    const bool start = (InputManager::Instance().GetPressed(side) & InputManager::kStart) != 0;
    if (start && PlayerHasCredit(side) != 0) return 1;
  }
  return 0;
}

int32_t IsCreditEmpty() {
  const CreditManager& credits = CreditManager::Instance();
  for (int32_t i = 0; i < 2; ++i) {
    const CreditBlock& block = credits.GetBlock(i);
    if (block.coins != 0 || block.serviceCredits != 0 || block.credits != 0) return 0;
  }
  return 1;
}

void ScaleSoundVolumes(float factor) {
  // Written as !(factor > 0) because a NaN fails every comparison and so also becomes 0; e.g. -0.2
  // gives 0, and 1.5 gives 1 on the next line.
  if (!(factor > 0.0f)) factor = 0.0f;  // also a NaN
  if (factor > 1.0f) factor = 1.0f;
  const GameContext& context = GameContext::Instance();
  SoundMixer::SetGroupVolume(0, context.bgmVolume * factor);
  SoundMixer::SetGroupVolume(1, context.bgmVolume * factor);
  for (int32_t group = kFirstEffectGroup; group <= kLastEffectGroup; ++group) {
    SoundMixer::SetGroupVolume(group, context.seVolume * factor);
  }
}

int32_t CharacterMusicGroup(int32_t character) {
  // Ids outside the roster, such as -1 or 19, give group 0 instead of reading past the table.
  return character >= 0 && character < 19 ? kMusicGroups[character] : 0;
}

void PlayCharacterGroupMusic(int32_t soundReady, int32_t character) {
  if (soundReady == 0) return;
  SoundMixer::PlayCueChecked(CharacterMusicGroup(character), kSceneSheetSlot, kMusicVoice);
}

void PlayCharacterVoice(int32_t cue) {
  SoundMixer::PlayCueChecked(cue, kSceneSheetSlot, kVoiceCueVoice);
}

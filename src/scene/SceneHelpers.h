#pragma once
// Small operations the scenes share: the attract-loop skip and credit tests, the master sound
// scaling of the attract mode, the character music and voice cues of a scene's own cue sheet,
// and two pointer utilities.
#include <cstdint>

// 1 when a coin asked for the title (the start-request words are then taken back, a word of -1
// stays) or a side the cabinet serves pressed START with credit; otherwise 0.
int32_t IsAttractSkipRequested();
// 1 when neither player's credit block holds coins, service credits or credits.
int32_t IsCreditEmpty();
// Music groups := the session's BGM volume × factor, sound-effect groups := SE volume × factor;
// the factor is clamped to 0..1.
void ScaleSoundVolumes(float factor);

// The music group of a character's ending and result music (0 for ids outside the roster).
int32_t CharacterMusicGroup(int32_t character);
// Voice 3 plays the character's group cue of the sheet in slot 0 when the scene's sound is
// ready and the sheet has that cue.
void PlayCharacterGroupMusic(int32_t soundReady, int32_t character);
// Voice 12 plays a cue of the sheet in slot 0 when the sheet has it.
void PlayCharacterVoice(int32_t cue);

// Releases the object (its Release operation) when there is one and clears the pointer.
template <typename T>
void ReleaseAndNull(T** object) {
  if (*object == nullptr) return;
  (*object)->Release();
  *object = nullptr;
}

// The character's share of its player's colour fade: the colours its drawing tints with.
#include <cstring>

#include "battle/chara/BattleCharacter.h"
#include "battle/vfx/ColorFade.h"

void BattleCharacter::UpdateColorFade() {
  ColorFadeEntry* fade = ColorFade::Instance().GetFade(0, GetPlayerIndex());
  ColorFadeState state;
  if (fade == nullptr || !fade->GetCurrentColor(&state)) {
    std::memset(colorFade_, 0, sizeof(colorFade_));
    fadeWords_[0] = fadeWords_[1] = 0;
    hasColorFade_ = 0;
    return;
  }
  std::memcpy(colorFade_, state.colors, sizeof(colorFade_));
  fadeWords_[0] = state.words[0];
  fadeWords_[1] = state.words[1];
  hasColorFade_ = 1;
}

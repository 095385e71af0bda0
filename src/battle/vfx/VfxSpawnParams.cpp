/*
 * Gives stack-built spawn parameters a known starting state before callers fill them in.
 */
#include "battle/vfx/VfxSpawnParams.h"

void VfxSpawnParams::Init() {
  position = {0.0f, 0.0f, 0.0f, 1.0f};
  direction = {0.0f, 1.0f, 0.0f, 0.0f};
  player = 0;
  facing = 0;
  opponent = 0;
  node = 0;
  boundObject = nullptr;
  extra = 0;
}

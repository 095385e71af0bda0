#pragma once
// The sample roster: every roster index "F00".."F18" as a low-poly skinned human figure with two
// costumes of ten colours each, motions keyed by code, an action-script block whose entries play
// them (with attack boxes on the striking limbs and the body size table), and a voice cue sheet.
// One generator makes all of them from a handful of parameters per character.
#include <cstdint>
#include <string>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

class DataTree;

struct CharacterLook {
  float height;     // metres, head top
  float build;      // width factor
  float armLength;  // factor
  float legLength;  // factor
  uint32_t skin;
  uint32_t hair;
  uint32_t top;
  uint32_t bottom;
  float speed;   // walk speed factor
  float reach;   // attack reach factor
  int32_t flavour;  // 0 striker, 1 grappler, 2 kicker
};

// Entry indices of the sample action scripts.
enum SampleScriptEntry : int32_t {
  kSampleStance = 0,
  kSampleWalkForward = 1,
  kSampleWalkBack = 2,
  kSampleCrouch = 3,
  kSampleJumpUp = 4,
  kSampleJumpForward = 5,
  kSampleJumpBack = 6,
  kSampleLanding = 7,
  kSampleGuard = 8,
  kSampleCrouchGuard = 9,
  kSampleLightPunch = 10,
  kSampleHeavyPunch = 11,
  kSampleLightKick = 12,
  kSampleHeavyKick = 13,
  kSampleCrouchLightPunch = 14,
  kSampleCrouchHeavyPunch = 15,
  kSampleCrouchLightKick = 16,
  kSampleCrouchHeavyKick = 17,
  kSampleAirLightPunch = 18,
  kSampleAirHeavyPunch = 19,
  kSampleAirLightKick = 20,
  kSampleAirHeavyKick = 21,
  kSampleSpecial1 = 22,
  kSampleSpecial2 = 23,
  kSampleThrow = 24,
  kSampleThrown = 25,
  kSampleSuper = 26,
  kSampleHitHigh = 27,
  kSampleHitLow = 28,
  kSampleHitAir = 29,
  kSampleKnockdown = 30,
  kSampleDown = 31,
  kSampleGetUp = 32,
  kSampleKnockout = 33,
  kSampleEntrance = 34,
  kSampleWin = 35,
  kSampleReferencePose = 48,
  kSampleEntryCount = 49,
};

CharacterLook RosterLook(int32_t index);

// The files of one character, uncompressed "#EMB" containers (the cue sheet as it is).
// The command block (moves, commands, lists) of a character of this look.
Bytes BuildCommands(const CharacterLook& look);
Bytes BuildCharacterCommon(int32_t index);
Bytes BuildCharacterCostume(int32_t index, int32_t costume);
Bytes BuildCharacterColour(int32_t index, int32_t costume, int32_t colour);
Bytes BuildCharacterVoice(int32_t index);

// Writes the whole roster under "Battle\Chara" ("#EMZ" compressed where the game expects it).
void BuildCharacterContent(DataTree& tree);

}  // namespace datagen

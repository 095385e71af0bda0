#pragma once
// The sample roster: every roster index "F00".."F18" as a low-poly skinned human figure with two
// costumes of ten colours each, motions keyed by code, an action-script block whose entries play
// them (with attack boxes on the striking limbs and the body size table), and a voice cue sheet.
// One generator makes all of them from a handful of parameters per character.
#include <cstdint>
#include <string>
#include <vector>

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

// Entry numbers of the sample action scripts: the numbers the action states play (stand 0,
// crouch 1, ... guard and hit reactions from 64 and 128, air hits from 192, round poses from
// 600), and the moves of the command block from 256.
enum SampleScriptEntry : int32_t {
  kSampleStance = 0,
  kSampleCrouch = 1,
  kSampleStandToCrouch = 2,
  kSampleCrouchToStand = 3,
  kSampleJumpStartUp = 4,
  kSampleJumpUp = 5,
  kSampleLanding = 6,
  kSampleJumpStartForward = 7,
  kSampleJumpForward = 8,
  kSampleLandingForward = 9,
  kSampleJumpStartBack = 10,
  kSampleJumpBack = 11,
  kSampleLandingBack = 12,
  kSampleTurn = 13,
  kSampleTurnCrouching = 14,
  kSampleTurnWalking = 15,
  kSampleWalkForward = 16,
  kSampleWalkBack = 17,
  kSampleDashForward = 18,
  kSampleDashBack = 19,
  kSampleGuard = 21,
  kSampleCrouchGuard = 24,
  kSampleFall = 26,      // 26-28 by the air hit's variant
  kSampleDown = 32,      // 32, 33
  kSampleGetUp = 34,     // 34, 35
  kSampleReferencePose = 48,
  kSampleRevengeEnd = 49,
  kSampleGuardReaction = 64,  // + variant + 3 x height class (0-4)
  kSampleHitReaction = 128,   // + variant + 3 x height class (0-4)
  kSampleFinish = 147,        // 147, 148
  kSampleThrown = 150,
  kSampleAirHit = 192,        // + variant
  kSampleLightPunch = 256,
  kSampleHeavyPunch = 257,
  kSampleLightKick = 258,
  kSampleHeavyKick = 259,
  kSampleCrouchLightPunch = 260,
  kSampleCrouchHeavyPunch = 261,
  kSampleCrouchLightKick = 262,
  kSampleCrouchHeavyKick = 263,
  kSampleAirLightPunch = 264,
  kSampleAirHeavyPunch = 265,
  kSampleAirLightKick = 266,
  kSampleAirHeavyKick = 267,
  kSampleSpecial1 = 268,
  kSampleSpecial2 = 269,
  kSampleThrow = 270,
  kSampleSuper = 271,
  kSampleEntrance = 600,
  kSampleWin = 608,
  kSampleTimeOverWin = 616,
  kSampleLoss = 624,
  kSampleMatchWin = 632,
  kSampleContinue = 648,  // 648-650
  kSampleEntryCount = 651,
};

CharacterLook RosterLook(int32_t index);

// The files of one character, uncompressed "#EMB" containers (the cue sheet as it is).
// The command block (moves, commands, lists) of a character of this look.
Bytes BuildCommands(const CharacterLook& look);
Bytes BuildCharacterCommon(int32_t index);
Bytes BuildCharacterCostume(int32_t index, int32_t costume);
Bytes BuildCharacterColour(int32_t index, int32_t costume, int32_t colour);
Bytes BuildCharacterVoice(int32_t index);

// The voice sheet's cues: 0 a short shout on a heavy blow, 1 a full shout on a special move,
// 2 a grunt when hit, 3 a cheer, 4 a cry when hit hard. Mono at 24 kHz.
constexpr uint32_t kCharacterVoiceCues = 5;
constexpr uint32_t kCharacterVoiceRate = 24000;
constexpr int16_t kVoiceShout = 0;
constexpr int16_t kVoiceBigShout = 1;
constexpr int16_t kVoiceHurt = 2;
constexpr int16_t kVoiceCheer = 3;
constexpr int16_t kVoiceHurtHard = 4;
std::vector<float> MakeCharacterVoice(int32_t index, uint32_t cue);

// Writes the whole roster under "Battle\Chara" ("#EMZ" compressed where the game expects it).
void BuildCharacterContent(DataTree& tree);

}  // namespace datagen

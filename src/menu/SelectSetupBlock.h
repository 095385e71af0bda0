#pragma once
// What a hosting scene tells the character select: flags, countdown, the sides (pad, kind,
// request flag, player record), the battle setup builder and the callback through which the
// screen reports cursor changes and decisions.
#include <cstdint>

class BattleSetupBuilder;
struct PlayerSetup;

// Setup flags.
constexpr uint32_t kSelectCharacter16 = 0x4;
constexpr uint32_t kSelectRow0 = 0x8;
constexpr uint32_t kSelectRow5 = 0x10;
constexpr uint32_t kSelectCountdown = 0x20;
constexpr uint32_t kSelectCardEntry = 0x40;
constexpr uint32_t kSelectArcade = 0x80;
constexpr uint32_t kSelectColourChords = 0x100;
constexpr uint32_t kSelectColour = 0x200;
constexpr uint32_t kSelectVersus = 0x400;
constexpr uint32_t kSelectChallengerEntry = 0x800;

constexpr int32_t kSelectDefaultFrames = 1859;

// Player kinds of a side.
constexpr int32_t kSideHuman = 0;
constexpr int32_t kSidePeer = 1;
constexpr int32_t kSideComputer = 2;

// Events: 0 the side's cursor character changed, 1 the side decided. The profile is the slot's
// copy of the side's record.
constexpr int32_t kSelectEventCursor = 0;
constexpr int32_t kSelectEventDecided = 1;
using CharaSelectCallback = void (*)(int32_t event, int32_t side, const PlayerSetup* profile);

struct SelectSide {
  int32_t padIndex = 0;
  int32_t playerKind = kSideHuman;
  int32_t requested = 0;  // the builder already holds the side's character
  PlayerSetup* player = nullptr;
};

struct SelectSetupBlock {
  uint32_t flags = 0;
  int32_t countdownFrames = kSelectDefaultFrames;
  int32_t localSide = 0;
  int32_t decidingSide = -1;
  BattleSetupBuilder* builder = nullptr;
  SelectSide sides[2];
  CharaSelectCallback callback = nullptr;
};

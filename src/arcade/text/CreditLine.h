#pragma once
// The per-player credit line (bottom of the screen) and prompt (top of the screen) of the
// cabinet: what they say follows the credits, the arcade mode and the side's entry state; each
// fades in and out, and the prompt blinks.
#include <cstdint>

#include "arcade/credit/CreditManager.h"

enum CreditLineKind : int32_t {
  kCreditLineNone = 0,
  kCreditLineFreePlay = 1,  // "FREE PLAY"
  kCreditLineCredits = 2,   // "CREDIT(S) %d"
  kCreditLineCoins = 3,     // "CREDIT(S) %d %d/%d"
};

enum PromptKind : int32_t {
  kPromptNone = 0,
  kPromptPleaseWait = 4,
  kPromptInsertCoin = 5,
  kPromptInsertMoreCoin = 6,
  kPromptPressStart = 7,
  kPromptPress1PStart = 8,
  kPromptPress2PStart = 9,
  kPromptContinue = 10,   // "CONTINUE? %d"
  kPromptGameOver = 11,
  kPromptNameEntry = 12,  // the player's name-entry line
};

// Frames the credit line shows after a coin or a spent credit while a game runs.
constexpr int32_t kCreditFlashFrames = 240;

// What one frame's update reads from the cabinet.
struct CreditLineInput {
  int32_t player = 0;
  int32_t mode = 0;           // ArcadeMode
  int32_t displayState = -1;  // the side's entry state as the arcade system shows it
  int32_t freePlay = 0;
  CreditStatus status = {0, 0, 1};
  int32_t hasCredit = 0;
  int32_t noLan = 0;           // peer type "no LAN": both players on this cabinet
  int32_t continueNumber = 0;  // whole seconds left of the continue offer
  const char* nameEntryLine = nullptr;
  int32_t firstPlayerBlink = 0;  // 1P's blink phase, which 2P follows outside a game
};

struct CreditLine {
  int32_t anchor = 0;      // x from the screen centre
  int32_t sideClosed = 0;  // set every frame from the side's open flag
  int32_t lineHidden = 0;
  int32_t lineKind = kCreditLineNone;
  int32_t credits = 0;
  int32_t coins = 0;
  int32_t coinsNeeded = 1;
  char lineText[32] = {};
  int32_t flashFrames = 0;
  int32_t promptHidden = 0;
  int32_t promptKind = kPromptNone;
  int32_t blinkPhase = 0;  // 0-255; the prompt shows below 160
  char promptText[32] = {};
  float lineAlpha = 0.0f;
  float promptAlpha = 0.0f;

  // Everything cleared but the anchor.
  void Clear();
  void Update(const CreditLineInput& input);
  // The texts of the current kinds.
  void FormatTexts(int32_t continueNumber, const char* nameEntryLine);
  // The fixed text of a prompt kind (null for none, CONTINUE and the name-entry line).
  static const char* PromptText(int32_t kind);
  // Both lines in white at their alphas, each over a dark outline: the credit line centred on
  // the anchor 12 pixels above the bottom edge, the prompt 12 pixels below the top.
  void Draw() const;

 private:
  void FromCredits(const CreditLineInput& input);
  void ByMode(const CreditLineInput& input);
};

/*
 * Keeps one player's credit line and prompt up to date once a frame. Update runs FromCredits to
 * set both from the coin status. ByMode then overrides them by arcade mode and display state, so
 * the mode wins. A closed side next turns most prompts into PLEASE WAIT. Finally the flash count,
 * blink and fades advance and the texts are formatted. Draw prints the credit line at the bottom
 * and the prompt from the top, both at the anchor's x.
 */
#include "arcade/text/CreditLine.h"

#include <cstdio>

#include "arcade/ArcadeMode.h"
#include "arcade/text/SystemText.h"

namespace {

// Credit counts above 8 are shown as 9.
constexpr int32_t kShownCreditLimit = 9;
constexpr int32_t kBlinkStep = 4;
constexpr int32_t kBlinkVisibleBelow = 160;
constexpr float kAlphaStep = 0.12f;

// Ramps by 0.12 per frame and clamps to 0..1, so a full fade in either direction takes 9 frames.
float StepAlpha(float alpha, bool visible) {
  alpha += visible ? kAlphaStep : -kAlphaStep;
  if (alpha < 0.0f) return 0.0f;
  if (alpha > 1.0f) return 1.0f;
  return alpha;
}

// An alpha of 0.5 gives 127 (0x7F), which is 0x7FFFFFFF.
uint32_t WhiteWithAlpha(float alpha) {
  const uint32_t a = static_cast<uint32_t>(alpha * 255.0f) & 0xFF;
  return a << 24 | 0x00FFFFFFu;
}

}  // namespace

// Resets every field except anchor, which keeps the line's position.
void CreditLine::Clear() {
  const int32_t keptAnchor = anchor;
  *this = CreditLine{};
  anchor = keptAnchor;
}

// Continue, name entry and no prompt have no fixed text and give nullptr; FormatTexts builds or
// blanks those.
const char* CreditLine::PromptText(int32_t kind) {
  switch (kind) {
    case kPromptPleaseWait: return "PLEASE WAIT";
    case kPromptInsertCoin: return "INSERT COIN(S)";
    case kPromptInsertMoreCoin: return "INSERT MORE COIN(S)";
    case kPromptPressStart: return "PRESS START";
    case kPromptPress1PStart: return "PRESS 1P START";
    case kPromptPress2PStart: return "PRESS 2P START";
    case kPromptGameOver: return "GAME OVER";
    default: return nullptr;
  }
}

void CreditLine::Update(const CreditLineInput& input) {
  FromCredits(input);
  ByMode(input);
  // A prompt of none stays none. GAME OVER and name entry survive a closed side; every other
  // prompt becomes PLEASE WAIT.
  if (sideClosed != 0 && promptKind != kPromptNone && promptKind != kPromptGameOver &&
      promptKind != kPromptNameEntry) {
    promptKind = kPromptPleaseWait;
  }
  if (flashFrames > 0) --flashFrames;
  // The phase runs 0..252 in steps of 4, a 64-frame cycle. The prompt is visible while the phase
  // is below 160, which is 40 of those 64 frames.
  blinkPhase = (blinkPhase + kBlinkStep) % 256;
  lineAlpha = StepAlpha(lineAlpha, lineHidden == 0 && lineKind != kCreditLineNone);
  promptAlpha = StepAlpha(promptAlpha, promptHidden == 0 && promptKind != kPromptNone &&
                                           blinkPhase < kBlinkVisibleBelow);
  FormatTexts(input.continueNumber, input.nameEntryLine);
}

void CreditLine::FromCredits(const CreditLineInput& input) {
  if (input.freePlay != 0) {
    lineKind = kCreditLineFreePlay;
    promptKind = kPromptPressStart;
  } else {
    // A coinsNeeded of 0 or below counts as 1, so the modulo never divides by zero.
    const int32_t needed = input.status.coinsNeeded > 0 ? input.status.coinsNeeded : 1;
    credits = input.status.credits > kShownCreditLimit - 1 ? kShownCreditLimit
                                                            : input.status.credits;
    coinsNeeded = needed;
    // Only the coins towards the next credit remain: 7 coins with 3 needed leaves 1.
    coins = input.status.coins % needed;
    // At 9 or more credits, the coin fraction is hidden even when coins remain.
    if (input.status.credits > kShownCreditLimit - 1 || coins == 0) {
      lineKind = kCreditLineCredits;
      promptKind = kPromptInsertCoin;
    } else {
      lineKind = kCreditLineCoins;
      promptKind = kPromptInsertMoreCoin;
    }
  }
  // Holding a credit overrides the coin prompt. noLan of 0 shows a plain PRESS START; otherwise
  // the prompt names the player.
  if (input.hasCredit != 0) {
    if (input.noLan == 0) {
      promptKind = kPromptPressStart;
    } else {
      promptKind = input.player == 0 ? kPromptPress1PStart : kPromptPress2PStart;
    }
  }
}

void CreditLine::ByMode(const CreditLineInput& input) {
  switch (input.mode) {
    case kArcadeNotice:
      promptKind = kPromptPleaseWait;
      // Player 1 copies the first player's phase so that both prompts blink together.
      if (input.player == 1) blinkPhase = input.firstPlayerBlink;
      break;
    case kArcadeAttract:
      if (input.player == 1) blinkPhase = input.firstPlayerBlink;
      if (input.displayState != 0) promptKind = kPromptNone;
      break;
    case kArcadeGame:
      switch (input.displayState) {
        case 0:
          // During play the line hides unless a flash is still counting down.
          if (flashFrames <= 0) lineKind = kCreditLineNone;
          break;
        case 1:
          if (flashFrames <= 0) lineKind = kCreditLineNone;
          promptKind = kPromptNone;
          break;
        case 2:
          promptKind = kPromptContinue;
          // The phase is reset so the prompt shows at once and stays visible for 40 frames.
          blinkPhase = 0;
          break;
        case 3:
          promptKind = kPromptNameEntry;
          blinkPhase = 0;
          break;
        case 4:
          promptKind = kPromptGameOver;
          blinkPhase = 0;
          break;
        default:
          break;
      }
      break;
    // All other modes blank both lines and stop the flash and the blink.
    default:  // Boot, Test, Error
      lineKind = kCreditLineNone;
      promptKind = kPromptNone;
      flashFrames = 0;
      blinkPhase = 0;
      break;
  }
}

void CreditLine::FormatTexts(int32_t continueNumber, const char* nameEntryLine) {
  switch (lineKind) {
    case kCreditLineFreePlay:
      std::snprintf(lineText, sizeof lineText, "FREE PLAY");
      break;
    case kCreditLineCredits:
      std::snprintf(lineText, sizeof lineText, "CREDIT(S) %d", credits);
      break;
    case kCreditLineCoins:
      // For example, "CREDIT(S) 2 1/3".
      std::snprintf(lineText, sizeof lineText, "CREDIT(S) %d %d/%d", credits, coins, coinsNeeded);
      break;
    default:
      lineText[0] = '\0';
      break;
  }
  if (promptKind == kPromptContinue) {
    std::snprintf(promptText, sizeof promptText, "CONTINUE? %d", continueNumber);
  } else if (promptKind == kPromptNameEntry) {
    // A null name-entry line prints as empty.
    std::snprintf(promptText, sizeof promptText, "%s", nameEntryLine != nullptr ? nameEntryLine : "");
  } else {
    const char* text = PromptText(promptKind);
    std::snprintf(promptText, sizeof promptText, "%s", text != nullptr ? text : "");
  }
}

void CreditLine::Draw() const {
  // The credit line is measured from the bottom edge and the prompt from the top, each 12 pixels
  // in, and both are faded by their own alpha.
  DrawOutlinedSystemText(kTextFromCentreX | kTextFromBottom | kTextAlignCentre | kTextAlignBottom, anchor, 12,
                         lineText, WhiteWithAlpha(lineAlpha));
  DrawOutlinedSystemText(kTextFromCentreX | kTextAlignCentre, anchor, 12, promptText, WhiteWithAlpha(promptAlpha));
}

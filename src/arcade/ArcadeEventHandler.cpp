/*
 * Carries out the arcade side of the game's reports through the arcade system, credit manager,
 * bookkeeping and game context singletons. Per side it keeps two things: the continue countdown,
 * counted in frames and shown in seconds, and a flag for a name entry it started itself. Only an
 * entry with that flag writes its name back, either to the player setup or to the LAN match
 * record. Throughout, any side other than 1 maps to slot 0.
 */
#include "arcade/ArcadeEventHandler.h"

#include "arcade/ArcadeSystem.h"
#include "arcade/PlayerEntryState.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/credit/CreditManager.h"
#include "input/InputReader.h"
#include "scene/GameContext.h"
#include "scene/SceneHelpers.h"

namespace {

constexpr uint32_t kStartButton = 0x400;
constexpr uint32_t kAttackButtons = 0x3F0;

int32_t Index(int32_t side) { return side == 1 ? 1 : 0; }

// In a LAN session this cabinet's player is the local side's record of the match result.
BattlePlayerSetup* LanRecord() {
  GameContext& context = GameContext::Instance();
  // Outside a LAN session callers fall back to the game context's own player records.
  if (context.lanPlay == 0) return nullptr;
  const int32_t local = context.localSide == 1 ? 1 : 0;
  return &context.matchResult.players[local].setup;
}

}  // namespace

void ArcadeEventHandler::Tick() {
  PlayerEntryState& entry = PlayerEntryState::Instance();
  ArcadeSystem& system = ArcadeSystem::Instance();
  for (int32_t side = 0; side < entry.SideCount(); ++side) {
    const EntrySide* record = entry.Side(side);
    // Only states from kEntryIdle through kEntryGameOver reach the display; any other state leaves
    // it as it was.
    if (record->state >= kEntryIdle && record->state <= kEntryGameOver) {
      system.SetDisplayState(side, record->state);
    }
    // Each tick, a side not open to new players is marked closed on its credit line.
    system.GetCreditLine(side).sideClosed = record->open == 0 ? 1 : 0;
  }
}

void ArcadeEventHandler::EnterBoot() { ArcadeSystem::Instance().ChangeMode(kArcadeBoot); }
void ArcadeEventHandler::EnterNotice() { ArcadeSystem::Instance().ChangeMode(kArcadeNotice); }

void ArcadeEventHandler::EnterAttract() {
  ArcadeSystem& system = ArcadeSystem::Instance();
  system.ChangeMode(kArcadeAttract);
  const int32_t advertise = system.Config().advertiseSound;
  ScaleSoundVolumes(advertise == 0 ? 0.0f : advertise == 2 ? 0.5f : 1.0f);
}

void ArcadeEventHandler::LeaveAttract() { ScaleSoundVolumes(1.0f); }
void ArcadeEventHandler::EnterGame() { ArcadeSystem::Instance().ChangeMode(kArcadeGame); }
void ArcadeEventHandler::EnterTest() { ArcadeSystem::Instance().ChangeMode(kArcadeTest); }
void ArcadeEventHandler::EnterError() { ArcadeSystem::Instance().ChangeMode(kArcadeError); }

int32_t ArcadeEventHandler::ContinueTick(int32_t side) {
  const int32_t s = Index(side);
  ArcadeSystem& system = ArcadeSystem::Instance();
  int32_t paid = 0;
  // A negative countdown is clamped to 0, which counts as ended and skips all input below.
  if (countdown_[s] < 0) countdown_[s] = 0;
  if (countdown_[s] != 0) {
    int32_t* coinFlags = system.CoinFlags();
    // A coin flag of 1 is consumed and restarts the full countdown.
    if (coinFlags[s] == 1) {
      coinFlags[s] = 0;
      countdown_[s] = kContinueFrames;
    }
    const EntrySide* record = PlayerEntryState::Instance().Side(side);
    // The countdown only moves, and start is only read, while the side is open.
    if (record != nullptr && record->open != 0) {
      const uint32_t pressed = PressedButtons(s);
      // Start with credit pays the continue, and the countdown is not decremented on that frame.
      if ((pressed & kStartButton) != 0 && PlayerHasCredit(s) != 0) {
        paid = SpendPlayerCredit(s) != 0 ? 1 : 0;
      } else if ((pressed & kAttackButtons) != 0) {
        // An attack button drops the rest of the current second, e.g. 599 becomes 540; below 60 it
        // becomes 0 and the continue ends.
        countdown_[s] = countdown_[s] / 60 * 60;
      } else {
        --countdown_[s];
      }
    }
  }
  EntrySide* record = PlayerEntryState::Instance().Side(side);
  if (record != nullptr) record->continueFrames = countdown_[s];
  // The shown number is whole seconds left, e.g. 599 frames shows 9.
  system.SetContinueNumber(s, countdown_[s] / 60);
  // A countdown of 0 returns 2 even when it was already 0 on entry.
  if (countdown_[s] == 0) return 2;
  return paid;
}

uint32_t ArcadeEventHandler::PressedButtons(int32_t side) const {
  return InputReader(side == 1 ? 1 : 0).Press();
}

int32_t ArcadeEventHandler::NameEntryFinished(int32_t side) {
  const int32_t state = ArcadeSystem::Instance().GetNameEntry(side).GetState();
  return state == kNameEntryConfirmed || state == kNameEntryTimedOut ? 1 : 0;
}

int32_t ArcadeEventHandler::Ready(int32_t) { return 1; }

void ArcadeEventHandler::PlayStarted(int32_t side) {
  countdown_[Index(side)] = 0;
  Bookkeeping::Instance().PlayStart(Index(side));
}

void ArcadeEventHandler::PlayContinued(int32_t side) {
  countdown_[Index(side)] = 0;
  Bookkeeping::Instance().PlayContinue(Index(side));
}

void ArcadeEventHandler::ContinueOffered(int32_t side) {
  // The offer starts the full countdown at the continue price; ending it restores the start price.
  countdown_[Index(side)] = kContinueFrames;
  CreditManager::Instance().SetPriceState(Index(side), kPriceContinue);
}

void ArcadeEventHandler::ContinueOfferEnded(int32_t side) {
  countdown_[Index(side)] = 0;
  CreditManager::Instance().SetPriceState(Index(side), kPriceStart);
}

// A card holder keeps the name of the card; a player without a ranking place has nothing to
// enter: both go straight to the game over.
void ArcadeEventHandler::NameEntryStart(int32_t side) {
  const int32_t s = Index(side);
  const BattlePlayerSetup* lan = LanRecord();
  // In a LAN session the match record's card flag decides; otherwise the local player's card id
  // does.
  const bool card = lan != nullptr ? lan->cardFlag != 0
                                   : GameContext::Instance().players[s].HasCardId() != 0;
  const int32_t place = GameContext::Instance().FindRankingPlace(s);
  // The name entry never starts here; the bridge hears of the game over only when SetState returns
  // nonzero.
  if (card || place == -1) {
    PlayerEntryState& entry = PlayerEntryState::Instance();
    if (entry.SetState(s, kEntryGameOver) != 0 && entry.GetBridge() != nullptr) {
      entry.GetBridge()->GameOverStart(s);
    }
    return;
  }
  // The ranking place is zero-based and is passed on one-based.
  ArcadeSystem::Instance().GetNameEntry(s).Start(s, place + 1, kNameEntryFrames);
  nameEntryRun_[s] = 1;
}

void ArcadeEventHandler::NameEntryEnd(int32_t side) {
  const int32_t s = Index(side);
  NameEntry& entry = ArcadeSystem::Instance().GetNameEntry(s);
  // The name is written back only for an entry this handler started; otherwise the entry is just
  // reset.
  if (nameEntryRun_[s] != 0) {
    if (BattlePlayerSetup* lan = LanRecord()) {
      ToFullWidthName(entry.GetName(), lan->name, kBattleNameLength);
    } else {
      ToFullWidthName(entry.GetName(), GameContext::Instance().players[s].playerName,
                      kPlayerNameUnits);
    }
    nameEntryRun_[s] = 0;
  }
  entry.Reset();
}

void ArcadeEventHandler::GameOverStart(int32_t side) {
  GameContext& context = GameContext::Instance();
  // Only a side that qualifies enters the ranking.
  if (context.QualifiesForRanking(Index(side)) != 0) context.EnterRanking(Index(side));
}

void ArcadeEventHandler::GameOverEnd(int32_t side) { Bookkeeping::Instance().PlayEnd(Index(side)); }

void ArcadeEventHandler::CharacterUsed(const CharacterUse& use) {
  Bookkeeping::Instance().AddCharacterUse(use.character, use.hasCard);
}

Bookkeeping& ArcadeEventHandler::GetBookkeeping() { return Bookkeeping::Instance(); }

void ArcadeEventHandler::AddVersusResult(const VersusResult& result) {
  Bookkeeping::Instance().AddVersusResult(result.result, result.first, result.second);
}

void ArcadeEventHandler::ToFullWidthName(const char* name, char16_t* out, int32_t units) {
  if (out == nullptr || units <= 0) return;
  int32_t n = 0;
  // At most units - 1 characters are copied and the output is always terminated, e.g. units 4 with
  // "ABCDE" gives full-width A, B, C; a null name gives an empty string.
  for (; name != nullptr && name[n] != '\0' && n < units - 1; ++n) {
    const char c = name[n];
    if (c >= 'A' && c <= 'Z') {
      // Full-width capitals are consecutive from U+FF21, so 'C' becomes U+FF23.
      out[n] = static_cast<char16_t>(0xFF21 + (c - 'A'));
    } else if (c == '.') {
      out[n] = u'\xFF0E';
    } else {
      out[n] = u'\x3000';
    }
  }
  out[n] = u'\0';
}

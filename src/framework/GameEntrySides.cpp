/*
 * Gives the battle each cabinet side's entry record from the arcade's player entry state as plain
 * numbers, and passes its requests back. Reads look up the side's record and fall back when it is
 * missing; the state and the continue state also fall back when no arcade bridge is installed.
 * Name entry, game over and versus results go to the bridge only, and do nothing without one.
 */
#include "framework/GameEntrySides.h"

#include "arcade/PlayerEntryState.h"

namespace {

// These checks keep the numbers passed through unchanged equal to the arcade's names; a
// renumbering on either side stops the build.
static_assert(kEntryIdle == 0 && kEntryPlaying == 1 && kEntryContinueOffer == 2 &&
                  kEntryNameEntry == 3 && kEntryGameOver == 4,
              "the battle's entry states are these numbers");
static_assert(kContinueCounting == 0 && kContinuePaid == 1 && kContinueTimeOver == 2,
              "the battle's continue states are these numbers");

PlayerEntryState& Entries() { return PlayerEntryState::Instance(); }

// The bridge's record of a side: one for both sides in a LAN session.
int32_t Record(int32_t side) { return Entries().IsShared() != 0 ? 0 : side; }

}  // namespace

int32_t GameEntrySides::State(int32_t side) {
  const EntrySide* entry = Entries().Side(side);
  return entry != nullptr && Entries().HasBridge() ? entry->state : kEntryIdle;
}

int32_t GameEntrySides::ContinueState(int32_t side) {
  const EntrySide* entry = Entries().Side(side);
  return entry != nullptr && Entries().HasBridge() ? entry->subState : kContinueTimeOver;
}

// Needs the side's record only, not the bridge; only a missing record reads 0.
int32_t GameEntrySides::ContinueFrames(int32_t side) {
  const EntrySide* entry = Entries().Side(side);
  return entry != nullptr ? entry->continueFrames : 0;
}

void GameEntrySides::SetOpen(int32_t side, int32_t open) {
  if (EntrySide* entry = Entries().Side(side)) entry->open = open != 0 ? 1 : 0;
}

int32_t GameEntrySides::SetState(int32_t side, int32_t state) { return Entries().SetState(side, state); }
void GameEntrySides::ContinuePlay(int32_t side) { Entries().ContinuePlay(side); }
void GameEntrySides::OfferContinue(int32_t side) { Entries().OfferContinue(side); }
void GameEntrySides::EndContinue(int32_t side) { Entries().EndContinue(side); }

void GameEntrySides::StartNameEntry(int32_t side) {
  // In a shared session both sides report as record 0, so side 1 starts name entry on record 0.
  if (ArcadeBridge* bridge = Entries().GetBridge()) bridge->NameEntryStart(Record(side));
}

void GameEntrySides::StartGameOver(int32_t side) {
  if (ArcadeBridge* bridge = Entries().GetBridge()) bridge->GameOverStart(Record(side));
}

void GameEntrySides::AddVersusResult(int32_t winner, int32_t character0, int32_t character1) {
  if (ArcadeBridge* bridge = Entries().GetBridge()) {
    bridge->AddVersusResult(VersusResult{winner, character0, character1});
  }
}

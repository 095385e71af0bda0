/*
 * Passes the game's entry and scene reports on to an ArcadeEventHandler and adds two things of its
 * own. When the scene kind changes, ResetSides first ends each side's pending continue offer, name
 * entry or game over, then overwrites the side's state and open flag. The name-entry and game-over
 * done checks count a per-side hold down once per call. NameEntryStart and GameOverStart load the
 * holds, and the matching End calls clear them.
 */
#include "arcade/ArcadeBridge.h"

#include "arcade/PlayerEntryState.h"

void ArcadeBridge::Tick() { handler_->Tick(); }

// A scene of another kind ends what the sides were doing: the closed and idle kinds set every
// side's state and whether it takes new players.
void ArcadeBridge::EnterSceneKind(SceneKind kind) {
  // kSceneKindGame leaves the sides as they are; kinds not listed change nothing and reach no
  // handler.
  switch (kind) {
    case kSceneKindBoot:
      ResetSides(kEntryClosed, 0);
      handler_->EnterBoot();
      break;
    case kSceneKindNotice:
      ResetSides(kEntryIdle, 0);
      handler_->EnterNotice();
      break;
    case kSceneKindAttract:
      // Attract is the only kind that leaves the sides open to new players.
      ResetSides(kEntryIdle, 1);
      handler_->EnterAttract();
      break;
    case kSceneKindGame:
      handler_->EnterGame();
      break;
    case kSceneKindTest:
      ResetSides(kEntryClosed, 0);
      handler_->EnterTest();
      break;
    case kSceneKindError:
      ResetSides(kEntryClosed, 0);
      handler_->EnterError();
      break;
    default:
      break;
  }
}

// Leaving attract undoes what entering it did; leaving any other kind calls the handler's Idle.
void ArcadeBridge::LeaveSceneKind(SceneKind kind) {
  if (kind == kSceneKindAttract) {
    handler_->LeaveAttract();
  } else {
    handler_->Idle();
  }
}

void ArcadeBridge::ResetSides(int32_t state, int32_t open) {
  PlayerEntryState& entry = PlayerEntryState::Instance();
  for (int32_t side = 0; side < entry.SideCount(); ++side) {
    EntrySide* record = entry.Side(side);
    // Each pending state is ended before it is overwritten, so the handler sees the end once per
    // reset; the end calls go through the bridge, so its holds are cleared as well.
    switch (record->state) {
      case kEntryContinueOffer: ContinueOfferEnded(side); break;
      case kEntryNameEntry: NameEntryEnd(side); break;
      case kEntryGameOver: GameOverEnd(side); break;
      default: break;
    }
    record->state = state;
    record->open = open;
  }
}

int32_t ArcadeBridge::ContinueTick(int32_t side) { return handler_->ContinueTick(side); }

int32_t ArcadeBridge::NameEntryDone(int32_t side) {
  // Any side other than 1 uses hold slot 0.
  const int32_t s = side == 1 ? 1 : 0;
  if (handler_->NameEntryFinished(side) != 1) return 0;
  // Once the handler reports the entry finished, every call decrements the hold; 1 comes back only
  // on the call that takes it from 1 to 0, e.g. the 120th such call after a hold of 120.
  return nameEntryHold_[s]-- == 1 ? 1 : 0;
}

int32_t ArcadeBridge::GameOverDone(int32_t side) {
  const int32_t s = side == 1 ? 1 : 0;
  // While no side is playing the hold is not counted down, so the game over stays until a side
  // plays.
  if (PlayerEntryState::Instance().CountPlaying() == 0) return 0;
  return gameOverHold_[s]-- == 1 ? 1 : 0;
}

void ArcadeBridge::PlayStarted(int32_t side) { handler_->PlayStarted(side); }
void ArcadeBridge::PlayContinued(int32_t side) { handler_->PlayContinued(side); }
void ArcadeBridge::ContinueOffered(int32_t side) { handler_->ContinueOffered(side); }
void ArcadeBridge::ContinueOfferEnded(int32_t side) { handler_->ContinueOfferEnded(side); }

void ArcadeBridge::NameEntryStart(int32_t side) {
  nameEntryHold_[side == 1 ? 1 : 0] = kNameEntryHold;
  handler_->NameEntryStart(side);
}

void ArcadeBridge::NameEntryEnd(int32_t side) {
  nameEntryHold_[side == 1 ? 1 : 0] = 0;
  handler_->NameEntryEnd(side);
}

void ArcadeBridge::GameOverStart(int32_t side) {
  gameOverHold_[side == 1 ? 1 : 0] = kGameOverHold;
  handler_->GameOverStart(side);
}

void ArcadeBridge::GameOverEnd(int32_t side) {
  gameOverHold_[side == 1 ? 1 : 0] = 0;
  handler_->GameOverEnd(side);
}

void ArcadeBridge::CharacterUsed(const CharacterUse& use) { handler_->CharacterUsed(use); }
Bookkeeping& ArcadeBridge::GetBookkeeping() { return handler_->GetBookkeeping(); }
void ArcadeBridge::AddVersusResult(const VersusResult& result) {
  handler_->AddVersusResult(result);
}

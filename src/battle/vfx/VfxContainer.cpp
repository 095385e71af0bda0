/*
 * Keeps one container's live effects in a doubly linked list threaded through pool slots. Admit
 * picks a free slot with a round-robin cursor, and Append links the effect. Finish fires end
 * events, unlinks the effect, then ends it. Each loop that may finish effects saves next before
 * the call, because Unlink clears the links. A handle holds the container kind in bits 24 to 27
 * and the slot in its low 24 bits.
 */
#include "battle/vfx/VfxContainer.h"

#include "battle/BattleSetup.h"
#include "battle/vfx/VfxEffect.h"

void VfxContainer::CopySetup(const BattleSetup* setup, int32_t kind, int32_t a) {
  if (setup == nullptr) return;
  if (kind == kVfxTablesStage || kind == kVfxTablesAll) stageId = setup->stageId;
  // For one player, only that player's character id and the count are copied; any other value of a
  // is ignored.
  if (kind == kVfxTablesPlayer && (a == 0 || a == 1)) {
    characterIds[a] = setup->players[a].characterId;
    playerCount = setup->playerCount;
  }
  if (kind == kVfxTablesAll) {
    playerCount = setup->playerCount;
    // Players at or beyond playerCount get character id -1.
    for (int32_t p = 0; p < 2; ++p) characterIds[p] = p < playerCount ? setup->players[p].characterId : -1;
  }
}

void VfxContainer::Start(const BattleSetup* setup, int32_t kind, int32_t a) {
  CopySetup(setup, kind, a);
}

int32_t VfxContainer::LiveCount() const {
  int32_t count = 0;
  for (VfxEffect* e = head_; e != nullptr; e = e->next) ++count;
  return count;
}

int32_t VfxContainer::SlotOfHandle(int32_t handle) const {
  // Handle 0x02000005 in a kind-2 container gives slot 5 when the pool has more than 5 slots;
  // negative handles give -1.
  if (handle < 0 || ((handle >> 24) & 15) != GetKind()) return -1;
  const int32_t index = handle & 0xFFFFFF;
  return index < poolSize_ ? index : -1;
}

int32_t VfxContainer::Admit(VfxEffectId id, const VfxSpawnParams& params, const VfxParamRecord& record) {
  // An effect bound to a character, opponent or instance needs a bound object, or no slot is
  // given.
  if ((record.flags & (kVfxBoundToCharacter | kVfxBoundToOpponent | kVfxBoundToInstance)) &&
      params.boundObject == nullptr) {
    return -1;
  }
  if (record.flags & kVfxUnique) {
    for (VfxEffect* e = head_; e != nullptr;) {
      VfxEffect* next = e->next;
      if ((e->GetFlags() & kVfxUnique) && e->MatchesInstance(id, params.player, params.node)) {
        // An older unique effect with the same id, player and node ends at once, before the new
        // one is given a slot.
        Finish(e, 1);
      }
      e = next;
    }
  }
  for (int32_t step = 0; step < poolSize_; ++step) {
    // The search starts after the last slot given out: with 4 slots and cursor 2 it tries 3, 0, 1,
    // 2, and it returns -1 if all are live.
    cursor_ = cursor_ + 1 >= poolSize_ ? 0 : cursor_ + 1;
    if (!Slot(cursor_)->live) return cursor_;
  }
  return -1;
}

void VfxContainer::Append(VfxEffect* effect) {
  effect->previous = tail_;
  effect->next = nullptr;
  if (tail_ != nullptr) tail_->next = effect;
  else head_ = effect;
  tail_ = effect;
  effect->live = 1;
}

void VfxContainer::Unlink(VfxEffect* effect) {
  // Unlinking an effect that is not live does nothing, so a second call has no effect.
  if (!effect->live) return;
  if (effect->previous != nullptr) effect->previous->next = effect->next;
  else head_ = effect->next;
  if (effect->next != nullptr) effect->next->previous = effect->previous;
  else tail_ = effect->previous;
  effect->next = effect->previous = nullptr;
  effect->live = 0;
}

void VfxContainer::Finish(VfxEffect* effect, int32_t mode) {
  // End events fire while the effect is still linked; End runs only after it leaves the list.
  effect->FireEndEvents();
  Unlink(effect);
  effect->End(mode);
}

void VfxContainer::Update(Camera* camera) {
  for (VfxEffect* e = head_; e != nullptr;) {
    VfxEffect* next = e->next;
    // An effect whose UpdateTime is 0 skips Update this frame; Update returning 0 finishes it with
    // mode 0.
    if (e->UpdateTime() != 0 && e->Update(camera) == 0) Finish(e, 0);
    e = next;
  }
}

void VfxContainer::Draw(Camera* camera) {
  for (VfxEffect* e = head_; e != nullptr; e = e->next) e->Draw(camera);
}

void VfxContainer::StopEffect(VfxEffectId id, int32_t player, int32_t mode) {
  for (VfxEffect* e = head_; e != nullptr;) {
    VfxEffect* next = e->next;
    if (e->GetId() == id && e->GetParams().player == player) Finish(e, mode);
    e = next;
  }
}

void VfxContainer::EndHandle(int32_t handle, int32_t mode) {
  const int32_t slot = SlotOfHandle(handle);
  if (slot < 0) return;
  VfxEffect* effect = Slot(slot);
  if (effect->live) Finish(effect, mode);
}

void VfxContainer::StopPlayerEffects(int32_t player, int32_t node) {
  for (VfxEffect* e = head_; e != nullptr;) {
    VfxEffect* next = e->next;
    if (!(e->GetFlags() & kVfxBoundToInstance) && e->MatchesPlayer(player, node)) {
      // Effects flagged to end at once finish with mode 1; the rest fade out and stay in the list.
      if (e->GetFlags() & kVfxEndsAtOnce) Finish(e, 1);
      else e->FadeOut();
    }
    e = next;
  }
}

void VfxContainer::StopBound(const void* object, int32_t node) {
  if (object == nullptr) return;
  for (VfxEffect* e = head_; e != nullptr;) {
    VfxEffect* next = e->next;
    if (e->MatchesBound(object, node)) {
      if (e->GetFlags() & kVfxEndsAtOnce) Finish(e, 1);
      else e->FadeOut();
    }
    e = next;
  }
}

void VfxContainer::Stop() {
  while (head_ != nullptr) {
    VfxEffect* e = head_;
    Unlink(e);
    // Unlike Finish, this ends every effect without firing end events.
    e->End(1);
  }
  // Resetting the cursor to 0 makes the next Admit try slot 1 first.
  cursor_ = 0;
}

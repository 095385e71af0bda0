/*
 * An audio object that lives in the kit heap. It keeps a bounded list of attached cue sheets and
 * of the players it created, which share its renderer. Create uses placement new into heap memory,
 * and Destroy undoes this by hand. Players are only removed by Destroy, and detaching a sheet
 * silences everything still playing it.
 */
#include "platform/audio/CriAuObject.h"

#include <cstring>
#include <new>

#include "platform/audio/CriHeap.h"
#include "platform/audio/CriSrBasic.h"
#include "platform/audio/KitError.h"

namespace platform {

CriAuObject* CriAuObject::Create(CriHeap* heap, CriSrBasic* renderer, const char* name,
                                 uint32_t maxSheets, int32_t& error) {
  error = kKitOk;
  if (renderer == nullptr || heap == nullptr) {
    error = kKitMissing;
    return nullptr;
  }
  // Memory comes from the kit heap, so the object must be released with Destroy and never with
  // delete.
  void* memory = heap->Alloc(sizeof(CriAuObject), "CriAuObj", 16);
  if (memory == nullptr) {
    error = kKitNoMemory;
    return nullptr;
  }
  CriAuObject* object = new (memory) CriAuObject();
  object->heap_ = heap;
  object->renderer_ = renderer;
  // Copies at most 31 bytes. The last byte stays zero from the member's initializer, so longer
  // names are cut short but still end in a terminator.
  std::strncpy(object->name_, name != nullptr ? name : "", sizeof object->name_ - 1);
  // Clamped to the array size. For example, 100 becomes 64, and 0 refuses every attach.
  object->maxSheets_ = maxSheets < kMaxSheets ? maxSheets : kMaxSheets;
  return object;
}

void CriAuObject::Destroy() {
  int32_t error = kKitOk;
  for (uint32_t i = 0; i < playerCount_; ++i) {
    // Each player is stopped in mode 1 before it is destroyed and its memory is returned to the
    // heap.
    players_[i]->Stop(1, error);
    players_[i]->~CriAuPlayer();
    heap_->Free(players_[i]);
  }
  // heap_ is copied first, because the destructor ends the object's lifetime before the memory is
  // freed.
  CriHeap* heap = heap_;
  this->~CriAuObject();
  heap->Free(this);
}

bool CriAuObject::IsAttached(const CueSheet* sheet) const {
  for (uint32_t i = 0; i < sheetCount_; ++i) {
    if (sheets_[i] == sheet) return true;
  }
  return false;
}

void CriAuObject::AttachCueSheet(CueSheet* sheet, int32_t& error) {
  error = kKitOk;
  if (sheet == nullptr) {
    error = kKitMissing;
    return;
  }
  if (IsAttached(sheet)) {
    KitError("E07100213:Can't Attach Cue Sheet.  Attachable Cue Sheets are already attached.");
    error = kKitRefused;
    return;
  }
  // Uses the clamped capacity, not kMaxSheets. A full object reports the kit error together with
  // its limit.
  if (sheetCount_ >= maxSheets_) {
    KitError(
        "E06031001:Can't Attach Cue Sheet.  Attachable Cue Sheets (max=%d) are already attached.",
        maxSheets_);
    error = kKitRefused;
    return;
  }
  sheets_[sheetCount_++] = sheet;
}

void CriAuObject::DetachCueSheet(CueSheet* sheet, int32_t& error) {
  error = kKitOk;
  uint32_t at = 0;
  while (at < sheetCount_ && sheets_[at] != sheet) ++at;
  // A sheet that is not attached is refused without stopping anything.
  if (at == sheetCount_) {
    error = kKitRefused;
    return;
  }
  int32_t ignored = kKitOk;
  for (uint32_t i = 0; i < playerCount_; ++i) {
    if (players_[i]->GetCueSheet() == sheet) {
      if (players_[i]->GetStatus(ignored) != CriAuPlayer::kStatusStop) {
        KitError("W20071130:CueSheet has been detached though CriAuPlayer is still using it.");
      }
      // Stops every player using the sheet, whatever its status. The warning only marks the ones
      // that were still playing.
      players_[i]->Stop(1, ignored);
    }
  }
  // A player may have moved on to another sheet while voices of this one still sound.
  {
    // Voices are scanned under the renderer's lock, so the mixer cannot start or free one during
    // the scan.
    ScopedLock lock(renderer_->GetLock());
    for (uint32_t v = 0; v < renderer_->GetVoiceCount(); ++v) {
      KitVoice* voice = renderer_->GetVoice(v);
      if (voice->GetState() != KitVoice::kFree && voice->sheet == sheet) {
        renderer_->FreeVoice(voice);
      }
    }
  }
  // Later sheets shift down to keep their order, and the freed last slot is cleared.
  for (uint32_t i = at + 1; i < sheetCount_; ++i) sheets_[i - 1] = sheets_[i];
  sheets_[--sheetCount_] = nullptr;
}

CriAuPlayer* CriAuObject::CreatePlayer(int32_t& error) {
  error = kKitOk;
  // The player count only grows, so after 64 players every further call is refused until the
  // object is destroyed.
  if (playerCount_ >= kMaxPlayers) {
    error = kKitRefused;
    return nullptr;
  }
  void* memory = heap_->Alloc(sizeof(CriAuPlayer), "CriAuPlayer", 16);
  if (memory == nullptr) {
    error = kKitNoMemory;
    return nullptr;
  }
  CriAuPlayer* player = new (memory) CriAuPlayer(this, renderer_);
  players_[playerCount_++] = player;
  return player;
}

void CriAuObject::StopAll(int32_t mode, int32_t& error) {
  error = kKitOk;
  int32_t ignored = kKitOk;
  // Errors from individual players are ignored, so the caller always receives kKitOk.
  for (uint32_t i = 0; i < playerCount_; ++i) players_[i]->Stop(mode, ignored);
}

}  // namespace platform

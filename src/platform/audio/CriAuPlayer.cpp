/*
 * Plays a cue of a cue sheet on the renderer's voices. SetCueById picks the cue. Start stops this
 * player's earlier voices, walks the cue's synth tree into at most kMaxElements elements, and
 * starts a voice for each, either from memory or streamed through the sheet's file manager. Each
 * voice it starts is tagged with this player as owner, and Stop, Pause, GetStatus and Update find
 * the player's voices by that tag under the renderer's lock. Volume and pan are kept here and
 * reach a voice only through ApplyGains, at start or on Update.
 */
#include "platform/audio/CriAuPlayer.h"

#include <cstring>

#include "platform/audio/AudioKit.h"
#include "platform/audio/CriFs.h"
#include "platform/audio/CriSrBasic.h"
#include "platform/audio/KitError.h"
#include "sound/CueSheet.h"

namespace platform {

namespace {

// A synth walk visits at most this many synths (sheets whose synths name each other in a circle
// must not keep it going).
constexpr int32_t kMaxVisits = 64;

}  // namespace

// On a null sheet or an unknown ID the previous sheet, cue and hasCue_ stay as they were, so a
// later Start still plays the old cue.
void CriAuPlayer::SetCueById(CueSheet* sheet, uint32_t id, int32_t& error) {
  error = kKitOk;
  CueRecord cue;
  int32_t lookup = kKitOk;
  if (sheet == nullptr || !sheet->FindCueById(id, &cue, lookup)) {
    KitError("E06051105:Not exist cue ID:'%d'", id);
    error = kKitRefused;
    return;
  }
  sheet_ = sheet;
  cueId_ = id;
  hasCue_ = true;
}

// A 32-bit linear congruential step. It returns the top 24 bits because the low bits of such a
// generator repeat with short periods. Every player starts from the same seed, so every player
// draws the same sequence.
uint32_t CriAuPlayer::NextRandom() {
  random_ = random_ * 1664525u + 1013904223u;
  return random_ >> 8;
}

// A depth-first walk from synth that appends the elements it reaches to out from index count and
// returns the new count. visits is shared by the whole walk, so at most kMaxVisits synths are
// visited in all. Nothing is added once count reaches kMaxElements. An unknown index, or a kind
// other than 0 and 1, adds nothing.
uint32_t CriAuPlayer::CollectElements(int32_t synth, Element* out, uint32_t count,
                                      int32_t& visits) {
  if (++visits > kMaxVisits || count >= kMaxElements) return count;
  int32_t error = kKitOk;
  SynthRecord record;
  if (!sheet_->FindSynthByIndex(static_cast<uint32_t>(synth), &record, error)) return count;
  if (record.kind == 0) {
    if (record.elementName != nullptr && record.elementName[0] != '\0') {
      out[count++] = {record.elementName, record.text20};
    }
    return count;
  }
  if (record.kind != 1 || record.childCount == 0) return count;
  uint32_t first = 0;
  uint32_t last = record.childCount;
  // Mode 1 takes one child per start, rotating through turn_: with 3 children and turn_ at 4,
  // child 1 plays and turn_ becomes 5. Mode 2 takes one child at random, and any other mode plays
  // every child in order.
  if (record.playMode == 1) {
    first = turn_++ % record.childCount;
    last = first + 1;
  } else if (record.playMode == 2) {
    first = NextRandom() % record.childCount;
    last = first + 1;
  }
  for (uint32_t i = first; i < last; ++i) {
    const int32_t child = sheet_->GetChildSynthIndex(static_cast<uint32_t>(synth), i, error);
    if (child >= 0) count = CollectElements(child, out, count, visits);
  }
  return count;
}

// Start fails only when no cue is set, the cue is no longer in the sheet, or its synth name is
// unknown. Elements that fail to start are skipped and error stays kKitOk.
void CriAuPlayer::Start(int32_t& error) {
  error = kKitOk;
  int32_t ignored = kKitOk;
  // Restarting replaces this player's earlier voices instead of layering on them.
  Stop(1, ignored);
  paused_ = false;
  CueRecord cue;
  if (!hasCue_ || !sheet_->FindCueById(cueId_, &cue, ignored)) {
    error = kKitRefused;
    return;
  }
  const int32_t synth = sheet_->GetSynthIndexByName(cue.synthName, ignored);
  if (synth < 0) {
    KitError("E2006060509A:Can not find specified Synth. (Name:%s)", cue.synthName);
    error = kKitRefused;
    return;
  }
  Element elements[kMaxElements];
  int32_t visits = 0;
  const uint32_t count = CollectElements(synth, elements, 0, visits);
  for (uint32_t i = 0; i < count; ++i) StartElement(elements[i]);
}

// Runs with the renderer's lock held. It counts this sheet's active voices in group, and when they
// reach the group's limit it frees the one with the smallest startOrder; a limit of 0 or 0xFFFF
// means no limit. With limit 2 and two voices playing, the older one is freed so the new voice
// makes two again. At most one voice is freed per call.
void CriAuPlayer::MakeRoom(const char* group) {
  if (group == nullptr || group[0] == '\0') return;
  int32_t error = kKitOk;
  const uint32_t limit = sheet_->GetVoiceLimitGroup(group, error);
  if (limit == 0 || limit == 0xFFFF) return;
  uint32_t active = 0;
  KitVoice* oldest = nullptr;
  for (uint32_t v = 0; v < renderer_->GetVoiceCount(); ++v) {
    KitVoice* voice = renderer_->GetVoice(v);
    if (!voice->IsActive() || voice->sheet != sheet_ || voice->limitGroup == nullptr ||
        std::strcmp(voice->limitGroup, group) != 0) {
      continue;
    }
    ++active;
    if (oldest == nullptr || voice->startOrder < oldest->startOrder) oldest = voice;
  }
  if (active >= limit && oldest != nullptr) renderer_->FreeVoice(oldest);
}

bool CriAuPlayer::StartElement(const Element& element) {
  int32_t error = kKitOk;
  SoundElementRecord record;
  if (!sheet_->FindSoundElementByName(element.name, &record, error)) return false;
  // The lock is held from MakeRoom until the voice carries its owner and group, so other holders
  // of the lock never see it half set up.
  ScopedLock lock(renderer_->GetLock());
  MakeRoom(element.limitGroup);
  KitVoice* voice = renderer_->AllocVoice();
  if (voice == nullptr) return false;
  if (record.data != nullptr) {
    if (!voice->StartMemory(renderer_->GetHeap(), record.data, record.dataSize,
                            renderer_->GetRate())) {
      renderer_->FreeVoice(voice);
      return false;
    }
  } else {
    // Streamed from the sheet's archive: the element's name inside the stream source's path.
    CriFsManager* manager = nullptr;
    const char* prefix = nullptr;
    sheet_->GetStreamSource(&manager, &prefix);
    if (manager == nullptr) return false;
    char path[CueSheet::kMaxStreamPath + CueSheet::kElementNameSize + 2];
    path[0] = '\0';
    // Joins prefix and name with one separator: "se" and "a01" give "se/a01", while "se/" is used
    // as it is.
    if (prefix != nullptr && prefix[0] != '\0') {
      std::strcat(path, prefix);
      const char tail = prefix[std::strlen(prefix) - 1];
      if (tail != '/' && tail != '\\') std::strcat(path, "/");
    }
    std::strncat(path, element.name, CueSheet::kElementNameSize);
    // The ring is taken before the open and given back if the file cannot be opened; on success it
    // goes to the voice.
    uint8_t* ring = CriStreamBuffers::Take();
    CriFsReader* reader = ring != nullptr ? manager->OpenFile(path) : nullptr;
    if (reader == nullptr) {
      if (ring != nullptr) CriStreamBuffers::Give(ring);
      return false;
    }
    voice->StartStream(renderer_->GetHeap(), manager, reader, ring,
                       CriStreamBuffers::GetSlotSize(), renderer_->GetRate());
  }
  // Stop, Pause, GetStatus, Update and MakeRoom match voices by these fields.
  voice->owner = this;
  voice->sheet = sheet_;
  voice->limitGroup = element.limitGroup;
  voice->startOrder = renderer_->NextStartOrder();
  ApplyGains(*voice);
  return true;
}

// At pan 0.25, right is 0.5 and left 1.0. At 0.75, left is 0.5 and right 1.0. At pan 0 the right
// side is silent.
void CriAuPlayer::ApplyGains(KitVoice& voice) const {
  // Linear pan: the centre keeps both sides at full level.
  const float right = pan_ < 0.5f ? 2.0f * pan_ : 1.0f;
  const float left = pan_ > 0.5f ? 2.0f * (1.0f - pan_) : 1.0f;
  voice.SetGains(volume_ * left, volume_ * right);
}

void CriAuPlayer::Stop(int32_t, int32_t& error) {
  error = kKitOk;
  ScopedLock lock(renderer_->GetLock());
  for (uint32_t v = 0; v < renderer_->GetVoiceCount(); ++v) {
    KitVoice* voice = renderer_->GetVoice(v);
    if (voice->owner == this && voice->GetState() != KitVoice::kFree) renderer_->FreeVoice(voice);
  }
}

// paused_ only records the request, and Start clears it; the owned voices are paused directly
// here.
void CriAuPlayer::Pause(bool paused, int32_t& error) {
  error = kKitOk;
  paused_ = paused;
  ScopedLock lock(renderer_->GetLock());
  for (uint32_t v = 0; v < renderer_->GetVoiceCount(); ++v) {
    KitVoice* voice = renderer_->GetVoice(v);
    if (voice->owner == this) voice->SetPaused(paused);
  }
}

void CriAuPlayer::SetVolume(float volume, int32_t& error) {
  error = kKitOk;
  volume_ = volume;
}

// Any playing voice returns kStatusPlaying at once. Otherwise a preparing voice gives kStatusPrep,
// and a player with no such voices reports kStatusStop.
int32_t CriAuPlayer::GetStatus(int32_t& error) {
  error = kKitOk;
  ScopedLock lock(renderer_->GetLock());
  int32_t status = kStatusStop;
  for (uint32_t v = 0; v < renderer_->GetVoiceCount(); ++v) {
    KitVoice* voice = renderer_->GetVoice(v);
    if (voice->owner != this) continue;
    if (voice->GetState() == KitVoice::kPlaying) return kStatusPlaying;
    if (voice->GetState() == KitVoice::kPreparing) status = kStatusPrep;
  }
  return status;
}

void CriAuPlayer::SetAisacControl(const char* name, float value, int32_t& error) {
  error = kKitOk;
  if (name == nullptr) {
    error = kKitMissing;
    return;
  }
  // Only "Pan" has an effect, clamped to 0..1 (1.3 becomes 1.0). Other names are accepted with
  // kKitOk and ignored. Running voices take the new pan on the next Update.
  if (std::strcmp(name, "Pan") == 0) pan_ = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void CriAuPlayer::Update(int32_t& error) {
  error = kKitOk;
  ScopedLock lock(renderer_->GetLock());
  for (uint32_t v = 0; v < renderer_->GetVoiceCount(); ++v) {
    KitVoice* voice = renderer_->GetVoice(v);
    if (voice->owner == this && voice->IsActive()) ApplyGains(*voice);
  }
}

}  // namespace platform

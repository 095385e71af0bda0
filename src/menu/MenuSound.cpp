/*
 * Keeps one cue-sheet request per menu bank, built from the row table below, and counts references
 * through them. MenuSoundHandle takes a reference when it is built, returns it when destroyed, and
 * plays on the voice that VoiceOf picks for a channel. The free functions and the filter play
 * straight from the effects sheet's slot on fixed voices, without holding any reference.
 */
#include "menu/MenuSound.h"

#include <new>

#include "core/Random.h"
#include "graphics/2d/Sprite.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/system/ProgramEnding.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

namespace {

struct BankRow {
  const char* sheet;
  int32_t slot;
  int32_t channel;
};
constexpr BankRow kBanks[kMenuBankCount] = {
    {"Game\\Sound\\SELVS_SE.csb", kMenuEffectSlot, 0},
    {"Game\\Sound\\BGM_MDE.csb", 0, 0},
    {"Game\\Sound\\BGM_SELVS1.csb", 0, 0},
};
constexpr uint32_t kBankFileFlags = 0x11;

bool ValidBank(int32_t bank) { return bank >= 0 && bank < kMenuBankCount; }

// The bank that shares a bank's cue-sheet slot, or -1.
int32_t SharingBank(int32_t bank) {
  if (bank == kMenuBankModeMusic) return kMenuBankSelectMusic;
  if (bank == kMenuBankSelectMusic) return kMenuBankModeMusic;
  return -1;
}

}  // namespace

MenuSoundBankTable* MenuSoundBankTable::Instance() {
  static MenuSoundBankTable table;
  return &table;
}

MenuSoundBankTable::~MenuSoundBankTable() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Destroy();
}

void MenuSoundBankTable::Create() {
  if (requests_ == nullptr) requests_ = new (std::nothrow) CueSheetRequest[kMenuBankCount];
  // Runs on every call while the requests exist, so each further Create takes another reference on
  // bank 0.
  if (requests_ != nullptr) Load(kMenuBankEffects, 1);
}

void MenuSoundBankTable::Destroy() {
  if (requests_ == nullptr) return;
  UnloadAll();
  delete[] requests_;
  requests_ = nullptr;
}

int32_t MenuSoundBankTable::Load(int32_t bank, int32_t synchronous) {
  if (requests_ == nullptr || !ValidBank(bank)) return -1;
  // The sound manager keeps one sheet per slot: the bank that held the shared slot gives it up.
  const int32_t other = SharingBank(bank);
  if (other >= 0 && requests_[other].GetState() != CueSheetRequest::kIdle) requests_[other].Release(1);
  const BankRow& row = kBanks[bank];
  return requests_[bank].Load(row.sheet, row.slot, nullptr, row.channel, synchronous, kBankFileFlags);
}

void MenuSoundBankTable::Unload(int32_t bank) {
  if (requests_ == nullptr || !ValidBank(bank)) return;
  if (requests_[bank].GetState() == CueSheetRequest::kIdle) return;
  // The idle check keeps an unloaded bank from being released again.
  requests_[bank].Release(0);
}

void MenuSoundBankTable::UnloadAll() {
  if (requests_ == nullptr) return;
  // Every request is released with 1, whatever its state.
  for (int32_t bank = 0; bank < kMenuBankCount; ++bank) requests_[bank].Release(1);
}

bool MenuSoundBankTable::IsLoaded(int32_t bank) {
  if (requests_ == nullptr || !ValidBank(bank)) return false;
  // Poll advances the request, which is why this query is not const.
  return requests_[bank].Poll() == 1;
}

bool MenuSoundBankTable::HasFailed(int32_t bank) const {
  if (requests_ == nullptr || !ValidBank(bank)) return false;
  // Reads the state without polling; in this file only IsLoaded and Load advance a request.
  return requests_[bank].GetState() == CueSheetRequest::kFailed;
}

int32_t MenuSoundBankTable::GetCueSheetSlot(int32_t bank) const {
  return ValidBank(bank) ? kBanks[bank].slot : -1;
}

const CueSheetRequest* MenuSoundBankTable::GetRequest(int32_t bank) const {
  return requests_ != nullptr && ValidBank(bank) ? &requests_[bank] : nullptr;
}

MenuSoundHandle::MenuSoundHandle(int32_t bank) : bank_(bank) {
  // Asynchronous (synchronous 0): the owner polls IsLoaded before playing.
  MenuSoundBankTable::Instance()->Load(bank, 0);
}

MenuSoundHandle::~MenuSoundHandle() { MenuSoundBankTable::Instance()->Unload(bank_); }

bool MenuSoundHandle::IsLoaded() { return MenuSoundBankTable::Instance()->IsLoaded(bank_); }

void MenuSoundHandle::PlayCue(int32_t channel, int32_t cue) {
  // Example: a handle on bank 2 playing on channel 1 uses cue-sheet slot 0 and voice 3.
  SoundMixer::PlayCueChecked(cue, MenuSoundBankTable::Instance()->GetCueSheetSlot(bank_), VoiceOf(channel));
}

void MenuSoundHandle::Stop(int32_t channel) { SoundMixer::StopVoice(VoiceOf(channel)); }

bool MenuSoundHandle::IsPlaying(int32_t channel) {
  platform::CriAuPlayer* player = SoundManager::GetPlayer(VoiceOf(channel));
  if (player == nullptr) return false;
  // The error code the player reports is not looked at.
  int32_t error = 0;
  const int32_t status = player->GetStatus(error);
  return status == platform::CriAuPlayer::kStatusPrep || status == platform::CriAuPlayer::kStatusPlaying;
}

void MenuSoundHandle::SetVolume(int32_t channel, float volume) {
  // Written as a negated test so that NaN also becomes 0; 1.5 becomes 1 on the next line.
  if (!(volume >= 0.0f)) volume = 0.0f;
  if (volume > 1.0f) volume = 1.0f;
  const int32_t voice = VoiceOf(channel);
  // The gain is stored first and then applied to the voice.
  SoundMixer::SetGain(voice, volume);
  SoundMixer::ApplyVoiceVolume(voice);
}

void PlayMenuSe(int32_t cue) { SoundMixer::PlayCueChecked(cue, kMenuEffectSlot, kMenuEffectVoice); }

void PlayMenuVoice(int32_t kind) {
  if (kind < 0 || kind > 3) return;
  const int32_t cue = 15 + kind * 5 + RandomBelow(5);
  SoundMixer::PlayCueChecked(cue, kMenuEffectSlot, kMenuVoiceVoice);
}

// The cue is the sprite's first filter parameter, played on each Attach.
void MenuSeFilter::Attach(Sprite& sprite) { PlayMenuSe(sprite.GetFilterParams().p1); }

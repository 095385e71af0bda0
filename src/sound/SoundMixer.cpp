/*
 * Holds one mixer table in static storage and turns its settings into player volumes. Initialize
 * resets the table, pushes every row to its player and then requests the common sheet. The group
 * and category setters clamp, store, then re-apply only the rows that read the changed entry.
 * SetGain stores without applying, so its caller follows with ApplyVoiceVolume. ApplyRow is the
 * one place a volume is computed and sent to a player; the stop, pause and play calls go straight
 * to SoundManager's players, audio object and cue sheets.
 */
#include "sound/SoundMixer.h"

#include <cstdio>

#include "platform/audio/CriAuObject.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/system/DebugOutput.h"
#include "platform/audio/KitError.h"
#include "sound/CueSheet.h"
#include "sound/CueSheetRequest.h"
#include "sound/SoundManager.h"

namespace {

constexpr int32_t kCommonSheetSlot = SoundManager::kCommonSoundSlot;

// Which group and category each voice belongs to never changes; gains and results start at 1.
constexpr SoundMixer::VoiceRow kInitialRows[SoundMixer::kVoices] = {
    {0, 0, 1.0f, 1.0f}, {0, 0, 1.0f, 1.0f}, {0, 0, 1.0f, 1.0f},  // 0-2: music tracks
    {0, 1, 1.0f, 1.0f},                                          // 3
    {1, 2, 1.0f, 1.0f},                                          // 4
    {2, 3, 1.0f, 1.0f}, {2, 3, 1.0f, 1.0f}, {2, 3, 1.0f, 1.0f},  // 5-8
    {2, 3, 1.0f, 1.0f},
    {3, 4, 1.0f, 1.0f}, {3, 4, 1.0f, 1.0f}, {3, 4, 1.0f, 1.0f},  // 9-12
    {3, 4, 1.0f, 1.0f},
    {4, 5, 1.0f, 1.0f}, {4, 5, 1.0f, 1.0f}, {4, 5, 1.0f, 1.0f},  // 13-22
    {4, 5, 1.0f, 1.0f}, {4, 5, 1.0f, 1.0f}, {4, 5, 1.0f, 1.0f},
    {4, 5, 1.0f, 1.0f}, {4, 5, 1.0f, 1.0f}, {4, 5, 1.0f, 1.0f},
    {4, 5, 1.0f, 1.0f},
    {4, 6, 1.0f, 1.0f}, {4, 6, 1.0f, 1.0f}, {4, 6, 1.0f, 1.0f},  // 23-29
    {4, 6, 1.0f, 1.0f}, {4, 6, 1.0f, 1.0f}, {4, 6, 1.0f, 1.0f},
    {4, 6, 1.0f, 1.0f},
    {5, 7, 1.0f, 1.0f},  // 30
    {6, 8, 1.0f, 1.0f},  // 31
};

// Everything the mixer keeps: master, seven group volumes, nine category volumes and one row per
// voice. Constructing it gives the start-up state, which is how Initialize resets.
struct MixerTable {
  float master = 1.0f;
  float groups[SoundMixer::kGroups] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  float categories[SoundMixer::kCategories] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                               1.0f, 1.0f, 1.0f, 1.0f};
  SoundMixer::VoiceRow rows[SoundMixer::kVoices];

  MixerTable() {
    // Rows are copied one by one because a C array member cannot be initialized from another
    // array.
    for (int32_t i = 0; i < SoundMixer::kVoices; ++i) rows[i] = kInitialRows[i];
  }
};

MixerTable g_table;
CueSheetRequest g_commonSheet;
// What GetRow hands back for rows outside 0..31; it has static storage, so the returned reference
// stays valid.
const SoundMixer::VoiceRow kNoRow = {-1, -1, 0.0f, 0.0f};

// Not-a-number counts as silence.
float Clamp01(float volume) {
  // A NaN fails every comparison, so the negated test catches it together with negatives: -0.2 and
  // NaN give 0, 1.5 gives 1, 0.7 stays 0.7.
  if (!(volume >= 0.0f)) return 0.0f;
  return volume > 1.0f ? 1.0f : volume;
}

bool IsVoice(int32_t voice) { return voice >= 0 && voice < SoundMixer::kVoices; }

// The categories a SetCategoryVolume kind sets, as a bit mask.
uint32_t CategoriesOfKind(int32_t kind) {
  // Kinds 0..8 map to their own bit, e.g. kind 3 gives 0x8; the compound kinds list their bits,
  // e.g. kind 11 gives 0x70, categories 4, 5 and 6. A 0 result makes SetCategoryVolume do nothing.
  if (kind >= 0 && kind < SoundMixer::kCategories) return 1u << kind;
  switch (kind) {
    case SoundMixer::kCategoriesUpTo7:
      return 0xFFu;  // category 8 keeps its volume
    case SoundMixer::kCategories0And1:
      return 0x3u;
    case SoundMixer::kCategories4To6:
      return 0x70u;
    case SoundMixer::kCategories5And6:
      return 0x60u;
    default:
      return 0;
  }
}

void ReportCommonSheet() {
  char text[160];
  const CueSheet* sheet = SoundManager::GetCueSheet(kCommonSheetSlot);
  // Cue counts are shown only when the request reports ready and the slot holds a sheet; snprintf
  // cuts either text to 160 bytes.
  if (g_commonSheet.GetState() == CueSheetRequest::kReady && sheet != nullptr) {
    std::snprintf(text, sizeof text, "%s: cue-sheet slot %d, %u cues\n",
                  SoundMixer::kCommonSheetFile, kCommonSheetSlot, sheet->GetNumCues());
  } else {
    std::snprintf(text, sizeof text, "%s: not loaded into cue-sheet slot %d\n",
                  SoundMixer::kCommonSheetFile, kCommonSheetSlot);
  }
  platform::OutputDebugString(text);
}

}  // namespace

void SoundMixer::Initialize() {
  // Assigning a fresh table resets master, groups, categories, gains and volumes together, before
  // anything is applied.
  g_table = MixerTable();
  ApplyVoiceVolume(kAllRows);
  // Requested only after the volumes are applied; ReportCommonSheet right after tells the debugger
  // output whether slot 4 already holds the sheet.
  g_commonSheet.Load(kCommonSheetFile, kCommonSheetSlot, nullptr, -1, 1, 0);
  ReportCommonSheet();
}

void SoundMixer::Finalize() { g_commonSheet.Release(0); }

void SoundMixer::ApplyVoiceVolume(int32_t row) {
  if (row == kAllRows) {
    for (int32_t i = 0; i < kVoices; ++i) ApplyRow(i);
  } else if (IsVoice(row)) {
    ApplyRow(row);
  }
}

void SoundMixer::ApplyRow(int32_t row) {
  // A reference, so the computed volume is stored back into the row that GetRow reports.
  VoiceRow& entry = g_table.rows[row];
  // Multiplied in this order in single precision, so every voice of equal settings gets the
  // same bits.
  float volume = g_table.categories[entry.category];
  // E.g. category 0.5, group 0.8, gain 1.0 and master 1.0 give 0.4.
  volume *= g_table.groups[entry.group];
  volume *= entry.gain;
  volume *= g_table.master;
  entry.volume = volume;
  platform::CriAuPlayer* player = SoundManager::GetPlayer(row);
  // The volume is recorded in the row before the player check, so GetRow shows the current
  // settings even for a voice with no player.
  if (player == nullptr) return;
  // Kit errors from these calls are collected in error and not looked at.
  int32_t error = platform::kKitOk;
  player->SetVolume(volume, error);
  const int32_t status = player->GetStatus(error);
  // Update is called only for a player that is preparing or playing, which carries the new volume
  // into the sound under way.
  if (status == platform::CriAuPlayer::kStatusPrep ||
      status == platform::CriAuPlayer::kStatusPlaying) {
    player->Update(error);
  }
}

void SoundMixer::SetGroupVolume(int32_t group, float volume) {
  if (group < 0 || group >= kGroups) return;
  g_table.groups[group] = Clamp01(volume);
  for (int32_t row = 0; row < kVoices; ++row) {
    // Only rows of this group read the changed entry; e.g. group 3 re-applies rows 9 to 12.
    if (g_table.rows[row].group == group) ApplyRow(row);
  }
}

void SoundMixer::SetCategoryVolume(int32_t kind, float volume) {
  const uint32_t categories = CategoriesOfKind(kind);
  if (categories == 0) return;
  volume = Clamp01(volume);
  for (int32_t category = 0; category < kCategories; ++category) {
    if ((categories & (1u << category)) != 0) g_table.categories[category] = volume;
  }
  // "All" sets eight categories but applies every row, category 8's included.
  const bool allRows = kind == kCategoriesUpTo7;
  for (int32_t row = 0; row < kVoices; ++row) {
    // E.g. kind 12 sets categories 5 and 6 and re-applies rows 13 to 29.
    if (allRows || (categories & (1u << g_table.rows[row].category)) != 0) ApplyRow(row);
  }
}

void SoundMixer::PlayCueChecked(int32_t cueId, int32_t slot, int32_t voice) {
  const CueSheet* sheet = SoundManager::GetCueSheet(slot);
  // A missing sheet counts as zero cues, so every cue of an empty slot is refused; the count is
  // widened to 64 bits so it compares with the signed cue ID without an unsigned conversion.
  const int64_t count = sheet != nullptr ? sheet->GetNumCues() : 0;
  if (cueId < 0 || cueId >= count) return;
  SoundManager::PlayCue(voice, slot, cueId);
}

void SoundMixer::StopVoice(int32_t voice) {
  int32_t error = platform::kKitOk;
  // -1 reaches every voice through the audio object's StopAll; any other number goes to one
  // player, and a null lookup does nothing.
  if (voice == -1) {
    if (platform::CriAuObject* audio = SoundManager::GetAudioObject()) audio->StopAll(0, error);
  } else if (platform::CriAuPlayer* player = SoundManager::GetPlayer(voice)) {
    player->Stop(1, error);
  }
}

void SoundMixer::PauseVoices(int32_t first, int32_t last, bool paused) {
  int32_t error = platform::kKitOk;
  // Both ends are inclusive: 13 to 29 pauses 17 voices.
  for (int32_t voice = first; voice <= last; ++voice) {
    if (platform::CriAuPlayer* player = SoundManager::GetPlayer(voice)) {
      player->Pause(paused, error);
    }
  }
}

void SoundMixer::PauseVoices5To8(bool paused) { PauseVoices(5, 8, paused); }
void SoundMixer::PauseVoices13To29(bool paused) { PauseVoices(13, 29, paused); }
void SoundMixer::PauseVoices30To31(bool paused) { PauseVoices(30, 31, paused); }

void SoundMixer::SetGain(int32_t row, float gain) {
  // Stored without clamping or applying; the owner calls ApplyVoiceVolume for the row afterwards
  // to make it heard.
  if (IsVoice(row)) g_table.rows[row].gain = gain;
}

const SoundMixer::VoiceRow& SoundMixer::GetRow(int32_t row) {
  // Rows outside 0..31 give kNoRow: group and category -1, gain and volume 0.
  return IsVoice(row) ? g_table.rows[row] : kNoRow;
}

float SoundMixer::GetGroupVolume(int32_t group) {
  // Groups and categories out of range read as a silent 0.
  return group >= 0 && group < kGroups ? g_table.groups[group] : 0.0f;
}

float SoundMixer::GetCategoryVolume(int32_t category) {
  return category >= 0 && category < kCategories ? g_table.categories[category] : 0.0f;
}

float SoundMixer::GetMasterVolume() { return g_table.master; }

const CueSheetRequest& SoundMixer::GetCommonSheetRequest() { return g_commonSheet; }

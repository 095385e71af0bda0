/*
 * Helpers the closing scenes build on. The end jingle sheet is requested and then polled during
 * IsReady, and the scene runs silent when the sheet fails. Cue playback stays quiet unless the
 * sheet registered. The music and jingle rows are set to full gain, and the cabinet sides are
 * moved out of play.
 */
#include "scene/closing/ClosingScene.h"

#include <cstdio>

#include "arcade/PlayerEntryState.h"
#include "platform/system/DebugOutput.h"
#include "scene/GameContext.h"
#include "scene/SceneCuePlayer.h"
#include "sound/SoundMixer.h"

namespace {

constexpr int32_t kSheetSlot = 0;

}  // namespace

void ClosingScene::Stop() {
  StopTasks();
  SoundMixer::StopVoice(SceneCuePlayer::kMusicRow);
  SoundMixer::StopVoice(SceneCuePlayer::kVoiceCueRow);
}

void ClosingScene::RequestCueSheet() {
  SceneCuePlayer::Init(cueSheet_);
  cueSheet_.Load(kCueSheetPath, kSheetSlot, nullptr, -1, 0, 0);
}

int32_t ClosingScene::PollCueSheet() {
  // Returns 1 at once when the sound is ready and when no sheet was requested; it returns 0 only
  // while the request is still loading.
  if (soundReady_ != 0) return 1;
  const CueSheetRequest::State before = cueSheet_.GetState();
  if (before == CueSheetRequest::kIdle) return 1;
  const int32_t polled = cueSheet_.Poll();
  if (polled == 1) {
    soundReady_ = 1;
    return 1;
  }
  if (polled == CueSheetRequest::kPollFailed) {
    // A missing or refused sheet leaves the scene silent with the same timing.
    if (before != CueSheetRequest::kFailed) {
      char text[128];
      std::snprintf(text, sizeof text, "%s: \"%s\" cannot be used; the scene stays silent\n",
                    GetName(), kCueSheetPath);
      platform::OutputDebugString(text);
    }
    return 1;
  }
  return 0;
}

void ClosingScene::UnloadCueSheet() {
  SceneCuePlayer::Unload(cueSheet_);
  // Cleared so PlayCue stays quiet once the sheet is gone.
  soundReady_ = 0;
}

void ClosingScene::RestoreRowGains() {
  for (int32_t row : {SceneCuePlayer::kMusicRow, SceneCuePlayer::kVoiceCueRow}) {
    SoundMixer::SetGain(row, 1.0f);
    SoundMixer::ApplyVoiceVolume(row);
  }
}

void ClosingScene::MoveSidesOutOfPlay(bool nameEntry) {
  PlayerEntryState& entries = PlayerEntryState::Instance();
  const int32_t devices = GameContext::Instance().deviceCount;
  for (int32_t side = 0; side < devices && side < 2; ++side) {
    EntrySide* entry = entries.Side(side);
    if (entry == nullptr) continue;
    entry->open = 0;
    if (!entries.HasBridge()) continue;
    if (entry->state != kEntryPlaying && entry->state != kEntryContinueOffer) continue;
    // With a shared record, both sides start their name entry or game over on record 0.
    const int32_t record = entries.IsShared() != 0 ? 0 : side;
    if (nameEntry) {
      if (entries.SetState(side, kEntryNameEntry) != 0) entries.GetBridge()->NameEntryStart(record);
    } else if (entries.SetState(side, kEntryGameOver) != 0) {
      entries.GetBridge()->GameOverStart(record);
    }
  }
}

void ClosingScene::PlayCue(int32_t voice, int32_t cue) const {
  if (soundReady_ != 0) SoundMixer::PlayCueChecked(cue, kSheetSlot, voice);
}

int32_t* ClosingScene::Counter() {
  SceneTaskData* data = GetSceneTaskData(&updateTask_);
  return data != nullptr ? &data->words[0] : nullptr;
}

/*
 * Sets up and gives up a scene's cue sheet request, restoring the gains of rows 3 and 12 each
 * time.
 */
#include "scene/SceneCuePlayer.h"

#include "sound/CueSheetRequest.h"
#include "sound/SoundMixer.h"

namespace {

void RestoreRowGains() {
  SoundMixer::SetGain(SceneCuePlayer::kMusicRow, 1.0f);
  SoundMixer::ApplyVoiceVolume(SceneCuePlayer::kMusicRow);
  SoundMixer::SetGain(SceneCuePlayer::kVoiceCueRow, 1.0f);
  SoundMixer::ApplyVoiceVolume(SceneCuePlayer::kVoiceCueRow);
}

}  // namespace

void SceneCuePlayer::Init(CueSheetRequest& request) {
  request.Release(1);
  RestoreRowGains();
}

void SceneCuePlayer::Release(CueSheetRequest& request) {
  RestoreRowGains();
  request.Release(0);
}

void SceneCuePlayer::Unload(CueSheetRequest& request) {
  // An idle request, never asked for anything, is left alone.
  if (request.GetState() == CueSheetRequest::kIdle) return;
  request.Release(1);
}

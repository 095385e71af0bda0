/*
 * Helpers shared by the ranking scenes: a failure check on the ranking package and cue sheet,
 * closing and restarting the arcade overlay's ticker, starting and stopping the ranking voices,
 * and rendering bounded UTF-16 text fields. None of them keeps state of its own. Each fetches its
 * singleton (overlay, sound bank, font library) at call time and copes with a missing overlay or
 * font library. A texture made by RenderRankingText is given back through ReleaseRankingText.
 */
#include "scene/ranking/RankingSceneCommon.h"

#include <initializer_list>

#include "arcade/overlay/ArcadeOverlay.h"
#include "core/Result.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"
#include "menu/ranking/RankingBoard.h"
#include "scene/SceneFailure.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

namespace {

// Upper bound on the UTF-16 units copied from a field or fallback, whatever capacity or units a
// caller passes; the local buffer holds one more for the terminator.
constexpr int32_t kTextUnits = 32;

}  // namespace

bool RankingPackageFailed(SceneFailureWatch& watch, const char* scene, const FileRef& package) {
  // Short-circuit: the cue sheet is not checked once the package check has returned true.
  return watch.CheckFile(scene, package, kRankingPackagePath) ||
         watch.CheckSheet(scene, RankingSoundBank::Instance(), RankingSoundBank::kFileName);
}

void CloseRankingOverlay() {
  ArcadeOverlay* overlay = ArcadeOverlay::Current();
  if (overlay == nullptr) return;
  overlay->Ticker().End();
  overlay->CoinStatus().state = kCoinStatusCountdown;
  overlay->CoinStatus().counter = 20;
}

void RestartRankingTicker() {
  if (ArcadeOverlay* overlay = ArcadeOverlay::Current()) overlay->Ticker().Start();
}

void StartRankingSound(bool setGains) {
  const bool registered = RankingSoundBank::IsReady() != 0;
  // Music starts when the bank is not ready (then only the gains are set) or no ranking voice is
  // busy. For example, with the bank ready and a voice still busy from the previous page, the
  // music goes on untouched and only the jingle below plays.
  if (!registered || IsRankingVoiceBusy() == 0) {
    if (setGains) {
      for (int32_t row : {kRankingMusicVoice, kRankingCallVoice, kRankingJingleVoice}) {
        SoundMixer::SetGain(row, 1.0f);
        SoundMixer::ApplyVoiceVolume(row);
      }
    }
    if (registered) SoundMixer::PlayCueChecked(kRankingMusicCue, RankingSoundBank::kSlot, kRankingMusicVoice);
  }
  if (registered) SoundMixer::PlayCueChecked(kRankingJingleCue, RankingSoundBank::kSlot, kRankingJingleVoice);
}

void EndRankingSound() {
  for (int32_t voice : {kRankingMusicVoice, kRankingCallVoice, kRankingJingleVoice}) SoundMixer::StopVoice(voice);
  RankingSoundBank::Release();
}

int32_t RenderRankingText(const char16_t* text, int32_t capacity, int32_t units, int32_t size,
                          const char16_t* fallback, TextTexture** out) {
  *out = nullptr;
  FontLibrary* fonts = FontLibrary::Instance();
  if (fonts == nullptr) return kFontNoFace;
  char16_t bounded[kTextUnits + 1] = {};
  int32_t length = 0;
  // Service texts are not trusted to be terminated: only the field's own units are read.
  for (; text != nullptr && length < units && length < capacity && length < kTextUnits && text[length] != 0; ++length) {
    bounded[length] = text[length];
  }
  // A null or empty text counts as empty here; the fallback is cut at 32 units as well.
  if (length == 0) {
    if (fallback == nullptr) return kFontBadText;
    for (; length < kTextUnits && fallback[length] != 0; ++length) bounded[length] = fallback[length];
  }
  bounded[length] = 0;
  // The size is set through the library's style state, so it is set again before every render.
  fonts->SetStyle(FontStyle{size, 0, 0});
  const Result result = fonts->RenderText(bounded, out);
  // A failed render always leaves *out null, whatever the library wrote.
  if (result != kOk) *out = nullptr;
  return static_cast<int32_t>(result);
}

void ReleaseRankingText(TextTexture** text) {
  if (text == nullptr || *text == nullptr) return;
  if (FontLibrary* fonts = FontLibrary::Instance()) {
    fonts->ReleaseText(text);
  } else {
    // With no font library, the texture is deleted here and the caller's pointer is cleared, as
    // ReleaseText is expected to do.
    delete *text;
    *text = nullptr;
  }
}

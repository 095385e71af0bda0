/*
 * Plays a character's ending. Load requests the jingle sheet, the subtitle pack and the picture
 * pack, and IsReady waits for them and either builds the movie or gives it up. Start requests the
 * arcade flow's after-ending step, starts the name entry of the sides in play and runs the update
 * task through three steps it swaps in turn. MovieStep plays the movie with subtitles, then
 * FirstPictureStep and LastPageStep show the two closing pictures, each between fades of the
 * scene's own black. Once no side is naming, START skips to the last picture, and the render task
 * draws whichever page_ is set.
 */
#include "scene/ending/Ending.h"

#include <cstdio>

#include "arcade/ArcadeSystem.h"
#include "arcade/PlayerEntryState.h"
#include "core/TaskHandle.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/TextureList.h"
#include "input/InputManager.h"
#include "io/EmbContainer.h"
#include "io/FileStream.h"
#include "platform/media/MediaReader.h"
#include "scene/GameContext.h"
#include "scene/SceneCuePlayer.h"
#include "scene/SceneDraw.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "sound/SoundMixer.h"

namespace {

constexpr int32_t kPathSize = 256;
constexpr int32_t kRosterSize = 19;
constexpr int32_t kArcadeModeGame = 3;
constexpr int32_t kFlowStepAfterEnding = 4;
constexpr uint32_t kGroupMask = 2048;
constexpr uint32_t kAttributeMask = 0;
constexpr int32_t kSheetSlot = 0;
constexpr uint32_t kPictureFlags = 3;
constexpr int32_t kFirstPictureVoiceCue = 6;
constexpr int32_t kFirstPictureJingleCue = 5;
constexpr int32_t kMusicVoice = 3;
constexpr int32_t kVoiceCueVoice = 12;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr int32_t kPictureFirst = 1;
constexpr int32_t kPictureLast = 2;

// Any character outside the roster reads as 0, so its paths name F00.
int32_t RosterIndex(int32_t character) {
  return character >= 0 && character < kRosterSize ? character : 0;
}

// Results that say the movie itself cannot be played; anything else may pass on a later try.
bool MovieUnplayable(Result result) {
  return result == platform::kMediaErrFileNotFound || result == platform::kMediaErrInvalidFormat ||
         result == platform::kMediaErrUnsupportedStream;
}

// The update task's first data word. Each step counts its frames here and resets it when it hands
// over.
int32_t& TaskCounter(TaskHandle* handle) { return GetSceneTaskData(handle)->words[0]; }

// The ending draws above everything the other layers record this frame (the manager's covers
// come after it): the top sort key while it draws, the earlier key afterwards.
class TopKey {
 public:
  // Switching keys begins a new run so that later commands take the new key. The destructor does
  // the same with the saved key, once, which is why copying is deleted.
  explicit TopKey(RenderCore& core) : writer_(core.GetCurrentContext().Writer()) {
    saved_ = writer_.CurrentKey();
    writer_.SetCurrentKey(PackDrawSortKey(kSceneOverlayLevel, 0, kSceneOverlayPass, 0));
    writer_.BeginRun();
  }
  ~TopKey() {
    writer_.SetCurrentKey(saved_);
    writer_.BeginRun();
  }
  TopKey(const TopKey&) = delete;
  TopKey& operator=(const TopKey&) = delete;

 private:
  RenderCommandWriter& writer_;
  DrawSortKey saved_;
};

}  // namespace

Ending::Ending(const SceneFactoryRecord& record)
    : Scene(record.owner), character_(record.param), pictures_(TextureList::Create()) {}

Ending::~Ending() {
  movie_.Release();
  delete pictures_;
  hudFile_.Release(true);
  subtitleFile_.Release(true);
  SceneCuePlayer::Release(cueSheet_);
}

// Example: character 7 in region 1 gives Game\Ending\Subtitle\ENG\F07.emz, and region 0 gives the
// JPN folder.
void Ending::SubtitlePath(int32_t character, int32_t region, char* path) {
  std::snprintf(path, kPathSize, "Game\\Ending\\Subtitle\\%s\\F%02d.emz", region == 0 ? "JPN" : "ENG",
                RosterIndex(character));
}

void Ending::HudPath(int32_t screenMode, char* path) {
  std::snprintf(path, kPathSize, "Game\\Ending\\Hud\\%s",
                screenMode == kScreenMode640 ? "ending_640x480.emb" : "ending_1280x720.emb");
}

void Ending::MoviePath(int32_t character, char* path) {
  std::snprintf(path, kPathSize, "Game\\Ending\\Movie\\F%02d.wmv", RosterIndex(character));
}

void Ending::Load() {
  const GameContext& context = GameContext::Instance();
  SceneCuePlayer::Init(cueSheet_);
  cueSheet_.Load(kCueSheetPath, kSheetSlot, nullptr, -1, 0, 0);
  char path[kPathSize];
  SubtitlePath(character_, context.region, path);
  // The subtitle pack is read decompressed; the picture pack is read as it is.
  subtitleFile_.Acquire(path, 0, kFileDecompress);
  HudPath(context.screenMode, path);
  hudFile_.Acquire(path, 0, 0);
}

int32_t Ending::IsReady() {
  // A sheet is polled only while one is requested and not yet ready; a poll of 0 means it is still
  // loading.
  if (cueSheet_.GetState() != CueSheetRequest::kIdle && soundReady_ == 0) {
    const int32_t polled = cueSheet_.Poll();
    if (polled == 0) return 0;
    // Without its cue sheet the ending runs silently with the same timing.
    if (polled == 1) soundReady_ = 1;
  }
  if (failure_.CheckFile(GetName(), subtitleFile_, nullptr) ||
      failure_.CheckFile(GetName(), hudFile_, nullptr)) {
    return 0;
  }
  if (!subtitleFile_.IsLoaded() || !hudFile_.IsLoaded()) return 0;
  // Only reached with both files loaded. Each call tries the build once more.
  PollMovieBuild();
  return movie_.IsBuilt() != 0 || movieSkipped_ != 0 ? 1 : 0;
}

void Ending::PollMovieBuild() {
  if (movie_.IsBuilt() != 0 || movieSkipped_ != 0) return;
  char path[kPathSize];
  MoviePath(character_, path);
  // A nonzero Build means the movie is built; a failure counts one attempt.
  if (movie_.Build(path) != 0) return;
  ++buildAttempts_;
  // Errors that name the movie itself skip it at once. Other errors are retried on later IsReady
  // calls until kMovieBuildAttempts is reached.
  if (MovieUnplayable(movie_.GetLastResult()) || buildAttempts_ >= kMovieBuildAttempts) {
    movieSkipped_ = 1;
  }
}

void Ending::Start() {
  ArcadeSystem::Instance().ChangeMode(kArcadeModeGame);
  AddUpdateTask("ENDING", MovieStep, kGroupMask, kAttributeMask);
  AddRenderTask("ENDING", RenderTask, kGroupMask, kAttributeMask);
  owner_->Request(kSceneArcadeFlow, kFlowStepAfterEnding, 0);
  // Both files are loaded, as IsReady made sure: item 0 of the subtitle pack gives the captions
  // and item 1 their timings.
  LoadSubtitles();
  if (pictures_ != nullptr) {
    pictures_->LoadPack(hudFile_.GetData(), static_cast<uint32_t>(hudFile_.GetSize()), kPictureFlags);
  }
  // The skip stays unarmed until UpdateSkip sees no side in the name entry started just below.
  skipArming_ = 0;
  MoveSidesToNameEntry();
  // Both rows are set to full gain before the music starts.
  SoundMixer::SetGain(SceneCuePlayer::kMusicRow, 1.0f);
  SoundMixer::ApplyVoiceVolume(SceneCuePlayer::kMusicRow);
  SoundMixer::SetGain(SceneCuePlayer::kVoiceCueRow, 1.0f);
  SoundMixer::ApplyVoiceVolume(SceneCuePlayer::kVoiceCueRow);
  PlayCharacterGroupMusic(soundReady_, character_);
  page_ = kPageMovie;
  if (movie_.IsBuilt() != 0) {
    // The first picture is cued while the movie waits.
    movie_.GetPlayer()->Run();
    // MovieStep resumes it after kMovieCueFrames paused updates.
    movie_.GetPlayer()->Pause();
  } else if (updateTask_ != nullptr) {
    // No movie: the ending goes on with its first picture, fading in from black.
    SetTaskHandleCallback(&updateTask_, FirstPictureStep);
    page_ = kPageFirstPicture;
    // The fade starts fully black and FirstPictureStep counts it down.
    fadeCounter_ = kFadeFrames;
    fadeState_ = kFadingIn;
  }
  owner_->FadeIn(1, 1.0f / 90.0f);
}

void Ending::LoadSubtitles() {
  const GameContext& context = GameContext::Instance();
  const EmbContainer file(subtitleFile_.GetData(), static_cast<uint32_t>(subtitleFile_.GetSize()));
  overlay_.LoadCaptions(file.ItemData(0), file.ItemSize(0));
  subtitles_.Clear();
  // Cleared first so an earlier parse leaves no entries; the timings are parsed against the
  // captions just loaded.
  subtitles_.Parse(file.ItemData(1), file.ItemSize(1), overlay_.GetCaptions(), context.screenMode);
  overlay_.SetScreenMode(context.screenMode);
}

void Ending::MoveSidesToNameEntry() {
  PlayerEntryState& entry = PlayerEntryState::Instance();
  const int32_t sides = GameContext::Instance().deviceCount;
  for (int32_t side = 0; side < sides && side < 2; ++side) {
    EntrySide* record = entry.Side(side);
    if (record == nullptr) continue;
    record->open = 0;
    const bool inGame = record->state == kEntryPlaying || record->state == kEntryContinueOffer;
    // Unlike the closing scenes, each side starts its name entry on its own record.
    if (inGame && entry.HasBridge() && entry.SetState(side, kEntryNameEntry) != 0) {
      entry.GetBridge()->NameEntryStart(side);
    }
  }
}

void Ending::Unload() {
  SoundMixer::StopVoice(kMusicVoice);
  SoundMixer::StopVoice(kVoiceCueVoice);
  SceneCuePlayer::Unload(cueSheet_);
}

Ending* Ending::From(TaskHandle* handle) { return static_cast<Ending*>(GetTaskScene(handle)); }

// Armed once no side is entering a name; then a new START press asks for the skip.
void Ending::UpdateSkip() {
  const GameContext& context = GameContext::Instance();
  if (skipArming_ == 0) {
    const PlayerEntryState& entry = PlayerEntryState::Instance();
    bool naming = false;
    for (int32_t side = 0; side < context.deviceCount && side < 2; ++side) {
      const EntrySide* record = entry.Side(side);
      if (record != nullptr && record->state == kEntryNameEntry) naming = true;
    }
    if (!naming) skipArming_ = 1;
  } else if (skipArming_ == 1) {
    // On a LAN the START of player 0 counts; otherwise the local side's START counts.
    const int32_t player = context.lanPlay != 0 ? 0 : context.localSide;
    if ((InputManager::Instance().GetPressed(player) & InputManager::kStart) != 0) skipRequested_ = 1;
  }
}

void Ending::MovieStep(TaskHandle* handle) {
  Ending* self = From(handle);
  if (self == nullptr) return;
  platform::MoviePlayer* player = self->movie_.GetPlayer();
  int32_t& counter = TaskCounter(handle);
  int32_t state = platform::MoviePlayer::kStopped;
  if (player != nullptr && player->GetState(&state) == kOk &&
      state == platform::MoviePlayer::kPaused) {
    // The counter counts only paused updates, so the movie runs on the update that reaches
    // kMovieCueFrames.
    if (++counter == kMovieCueFrames) player->Run();
  }
  self->overlay_.Update();
  // Overlay and skip are updated even when the movie gives no position.
  self->UpdateSkip();
  double position = 0.0;
  // Without a position nothing is timed this update: no subtitles and no end check.
  if (player == nullptr || player->GetCurrentPosition(&position) != kOk) return;
  self->subtitles_.Update(position, self->overlay_);
  if (self->movie_.HasReachedEnd(position) == 0 && self->skipRequested_ == 0) return;
  self->LeaveMovie(handle);
}

void Ending::LeaveMovie(TaskHandle* handle) {
  // Called on every update once the end or a skip is seen. The movie stops only when the fade has
  // counted up to kFadeFrames, which is fully black.
  ++fadeCounter_;
  fadeState_ = kFadingOut;
  if (fadeCounter_ < kFadeFrames) return;
  movie_.GetPlayer()->Stop();
  overlay_.SwitchOff();
  // A skip goes straight to the last picture and passes over the first.
  if (skipRequested_ != 0) {
    SetTaskHandleCallback(handle, LastPageStep);
    page_ = kPageLastPicture;
  } else {
    SetTaskHandleCallback(handle, FirstPictureStep);
    page_ = kPageFirstPicture;
  }
  TaskCounter(handle) = 0;
  fadeCounter_ = kFadeFrames;
  fadeState_ = kFadingIn;
}

void Ending::FirstPictureStep(TaskHandle* handle) {
  Ending* self = From(handle);
  if (self == nullptr) return;
  int32_t& counter = TaskCounter(handle);
  switch (self->fadeState_) {
    case kFadeNone:
      // The counter runs only between fades, so kFirstPictureVoiceFrame counts from the end of the
      // fade-in.
      if (++counter == kFirstPictureVoiceFrame && self->soundReady_ != 0) {
        PlayCharacterVoice(kFirstPictureVoiceCue);
      }
      if (counter > kFirstPictureFrames) self->fadeState_ = kFadingOut;
      break;
    case kFadingIn:
      if (--self->fadeCounter_ == 0) {
        self->fadeState_ = kFadeNone;
        // The jingle plays when the picture is fully in.
        if (self->soundReady_ != 0) PlayCharacterVoice(kFirstPictureJingleCue);
      }
      break;
    case kFadingOut:
      if (++self->fadeCounter_ >= kFadeFrames) {
        SetTaskHandleCallback(handle, LastPageStep);
        counter = 0;
        self->fadeState_ = kFadingIn;
        self->page_ = kPageLastPicture;
      }
      break;
    default:
      break;
  }
}

void Ending::LastPageStep(TaskHandle* handle) {
  Ending* self = From(handle);
  if (self == nullptr) return;
  int32_t& counter = TaskCounter(handle);
  switch (self->fadeState_) {
    case kFadeNone:
      if (++counter > kLastPictureFrames) self->fadeState_ = kFadingOut;
      break;
    case kFadingIn:
      if (--self->fadeCounter_ < 1) self->fadeState_ = kFadeNone;
      break;
    case kFadingOut:
      // The transition covers the screen from here; the successor takes over when it is full.
      self->owner_->FadeOut(3, 1.0f / 90.0f, 1);
      // The scene's own fade is not advanced after this, so its overlay stays at the alpha its
      // fade-in ended on while the manager's transition covers the screen.
      SetTaskHandleCallback(handle, nullptr);
      break;
    default:
      break;
  }
}

void Ending::RenderTask(TaskHandle* handle) {
  Ending* self = From(handle);
  RenderCore* core = GetSceneDrawTarget().core;
  if (self == nullptr || core == nullptr) return;
  self->Draw(*core);
}

void Ending::Draw(RenderCore& core) {
  const int32_t screenMode = GameContext::Instance().screenMode;
  const bool standard = screenMode == kScreenMode640;
  const int32_t layout = standard ? kScreenLayoutStandard : kScreenLayoutWide;
  if (page_ == kPageMovie) {
    // A movie without textures draws nothing on this page, subtitles included; the fade below
    // still draws.
    if (movie_.GetTextures() != nullptr && movie_.GetTextures()->Count() > 0) {
      ScreenSize saved;
      if (SetScreenLayout(layout, &saved, &core)) {
        // On the 640 x 480 screen the movie fills the top 360 rows; on the wide screen it fills
        // all 1280 x 720.
        const Rect2D band = standard ? Rect2D{0.0f, 0.0f, 640.0f, 360.0f}
                                     : Rect2D{0.0f, 0.0f, 1280.0f, 720.0f};
        movie_.Draw(core, band, standard);
        RestoreScreenLayout(&saved, core);
      }
      // Only the subtitles take the top key; the movie keeps the current one.
      TopKey top(core);
      overlay_.Draw(core);
    }
  } else {
    DrawPicture(core, page_ == kPageFirstPicture ? kPictureFirst : kPictureLast, layout);
  }
  if (fadeState_ != kFadeNone) {
    // A fadeCounter_ from 0 to kFadeFrames gives alpha 0 to 255 in the top byte. At half of
    // kFadeFrames it is 127 (127.5 truncated), so the black covers half.
    const uint32_t alpha = static_cast<uint32_t>(255.0f * static_cast<float>(fadeCounter_) / kFadeFrames);
    const uint32_t black = (alpha > 255 ? 255u : alpha) << 24;
    const uint32_t corners[4] = {black, black, black, black};
    DrawFullScreenOverlay(corners);
  }
}

// A closing picture at its pixel size, centred over opaque black.
void Ending::DrawPicture(RenderCore& core, int32_t index, int32_t layout) {
  ScreenSize saved;
  // Without the screen layout nothing is drawn, not even the black.
  if (!SetScreenLayout(layout, &saved, &core)) return;
  TopKey top(core);
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  // Blending is off so the black replaces what is below. The picture then blends over it, and the
  // context's own first blend state comes back before the layout is restored.
  writer.SetBlendState(kBlendOff);
  DrawFullScreenColorRect(core, CornerColors{kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack});
  if (pictures_ != nullptr && pictures_->At(index) != nullptr) {
    writer.SetBlendState(kBlendAlpha);
    pictures_->BindEntry(index, core, 0);
    DrawScreenImage(pictures_->At(index), layout, core, 0.5f, 0.5f,
                    kImageFractionalPosition | kImageCentred);
  }
  writer.SetBlendState(core.GetCurrentContext().state.blend[0]);
  RestoreScreenLayout(&saved, core);
}

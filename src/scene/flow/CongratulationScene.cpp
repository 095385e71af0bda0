/*
 * Shared base of the result scenes for a cleared trial or event. Load requests the music sheet,
 * the character pictures, the game-over backdrop and any subclass extras. IsReady checks them in
 * that order and only then binds the layout once, which is when subclasses take their nodes in
 * BindExtras. Drawing goes through a pushed sort key for the result layer and, in the 640 mode, a
 * temporarily narrowed sprite screen; paired calls or a scoped object restore both. Unload and the
 * destructor share UnloadCommon, which resets its pointers and flags after releasing.
 */
#include "scene/flow/CongratulationScene.h"


#include "arcade/PlayerEntryState.h"
#include "graphics/2d/Layout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneCuePlayer.h"
#include "sound/SoundMixer.h"

namespace {

constexpr int32_t kRosterSize = 19;
constexpr int32_t kMusicSlot = 0;
constexpr int32_t kMusicCue = 0;
// The result screens draw in the 2D layer of the menus.
constexpr uint32_t kResultLevel = 0;
constexpr uint32_t kResultLayer = 20;

const char* CongratulationNodeName() {
  // The 640 screen mode has its own node in the layout.
  return GameContext::Instance().screenMode == kScreenMode640 ? "cong4-3" : "cong";
}

}  // namespace

CongratulationScene::CongratulationScene(const SceneFactoryRecord& record)
    : Scene(record.owner), character_(record.param < kRosterSize ? record.param : -1) {}

CongratulationScene::~CongratulationScene() { UnloadCommon(); }

void CongratulationScene::Load() {
  SceneCuePlayer::Init(music_);
  music_.Load(kMusicSheet, kMusicSlot, nullptr, -1, 0, 0);
  pictures_.Load(character_);
  backdrop_.Load();
  LoadExtras();
}

int32_t CongratulationScene::IsReady() {
  // The sheet is polled only while a request exists and the music is not yet marked loaded, so an
  // idle request skips the music step entirely.
  if (music_.GetState() != CueSheetRequest::kIdle && musicLoaded_ == 0) {
    const int32_t poll = music_.Poll();
    // A sheet that cannot be had leaves the scene without music rather than stuck.
    if (poll == CueSheetRequest::kPollFailed) {
      SceneCuePlayer::Unload(music_);
    } else if (poll != 1) {
      return 0;
    } else {
      musicLoaded_ = 1;
    }
  }
  // Checked on every poll; ReportMissingFile fails the scene only when a path is known, so files
  // still on their way simply keep the scene waiting.
  if (pictures_.IsLoaded() == 0 || backdrop_.IsLoaded() == 0) {
    ReportMissingFile();
    return 0;
  }
  if (!ExtrasReady()) return 0;
  // Binding happens inside IsReady, so the scene never starts with unbound nodes. A failed bind
  // leaves bound_ at 0 and is retried on the next poll.
  return BindLayout() ? 1 : 0;
}

bool CongratulationScene::BindLayout() {
  if (bound_ != 0) return true;
  if (!pictures_.Bind()) return false;
  const int32_t size = pictures_.GetLayoutSize();
  if (size <= 0 || layoutData_.Bind(pictures_.GetLayoutData(), static_cast<uint32_t>(size)) != 0) {
    return false;
  }
  layout_ = CreateLayout(&layoutData_, pictures_.GetCommonTextures());
  if (layout_ == nullptr) return false;
  congratulation_ = layout_->FindNode(CongratulationNodeName());
  BindExtras(*layout_);
  bound_ = 1;
  return true;
}

// A file that will never come stops the game on the error screen naming it.
void CongratulationScene::ReportMissingFile() {
  const char* path = pictures_.FailedPath();
  // The pictures' failed path takes precedence; the backdrop's pack path is named only when the
  // pictures report none.
  if (path == nullptr && backdrop_.HasFailed() != 0) path = GameOverBackdrop::kPackPath;
  if (path != nullptr) failure_.Fail(GetName(), path, kErrOpenFailure);
}

void CongratulationScene::Unload() {
  UnloadExtras();
  UnloadCommon();
}

void CongratulationScene::UnloadCommon() {
  if (layout_ != nullptr) {
    layout_->Release();
    layout_ = nullptr;
  }
  congratulation_ = nullptr;
  layoutData_.Clear();
  pictures_.Release();
  backdrop_.Release();
  SceneCuePlayer::Unload(music_);
  musicLoaded_ = 0;
  bound_ = 0;
}

void CongratulationScene::PlayMusic() {
  if (musicLoaded_ != 0) SoundMixer::PlayCueChecked(kMusicCue, kMusicSlot, kMusicVoice);
}

void CongratulationScene::PlayCue(int32_t cue) {
  if (musicLoaded_ != 0) SoundMixer::PlayCueChecked(cue, kMusicSlot, kCueVoice);
}

void CongratulationScene::UpdateCongratulation() { UpdateNode(congratulation_); }

CongratulationScene::PictureScreen::PictureScreen() {
  SpriteManager& sprites = SpriteManager::Instance();
  sprites.GetScreenRect(&saved_);
  // Wide modes keep the real screen rect; the destructor still restores the saved copy, which
  // changes nothing there.
  if (GameContext::Instance().screenMode != kScreenMode640) return;
  ScreenRect small = saved_;
  small.width = 640.0f;
  small.height = 480.0f;
  sprites.SetScreenRect(&small);
}

CongratulationScene::PictureScreen::~PictureScreen() {
  SpriteManager::Instance().SetScreenRect(&saved_);
}

void CongratulationScene::UpdateNode(LayoutNode* node) {
  if (node == nullptr) return;
  PictureScreen screen;
  node->Update();
}

void CongratulationScene::DrawCongratulation(RenderCore& core) { DrawNode(core, congratulation_); }

void CongratulationScene::DrawBackdrop(RenderCore& core) {
  BeginResultLayer(core);
  backdrop_.Draw(core, GameContext::Instance().screenMode);
  EndResultLayer(core);
}

void CongratulationScene::DrawNode(RenderCore& core, LayoutNode* node) {
  if (node == nullptr) return;
  BeginResultLayer(core);
  {
    PictureScreen screen;
    node->Draw(core);
  }
  EndResultLayer(core);
}

void CongratulationScene::BeginResultLayer(RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  // Pushing before setting lets EndResultLayer's pop return the caller's key. Each Begin must be
  // matched by an End on the same core.
  context.PushSortKey();
  context.SetSortKey(kResultLevel, kResultLayer, 0, 0);
  context.CommitSortKey();
}

void CongratulationScene::EndResultLayer(RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  context.PopSortKey();
  context.CommitSortKey();
}

RenderCore* CongratulationScene::FrameCore() { return GetSceneDrawTarget().core; }

void CongratulationScene::ClearContinueCountdowns() {
  PlayerEntryState& entries = PlayerEntryState::Instance();
  for (int32_t side = 0; side < 2; ++side) {
    // A side for which Side returns null is skipped.
    if (EntrySide* entry = entries.Side(side)) entry->continueFrames = 0;
  }
}

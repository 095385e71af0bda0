/*
 * Runs the thanks page. Load picks the 640 x 480 or wide picture pack by screen mode and requests
 * the cue sheet, and IsReady builds the textures once both are there. Start adds the tasks, moves
 * the sides to the name entry and requests the game-over screen with its name-entry flag. The
 * update task plays two voice cues and starts the fade out after 240 updates. The render task
 * draws black, the page picture and, on a LAN cabinet with wins, the count from a caption texture
 * and a ten-column digit strip.
 */
#include "scene/closing/ThanksPage.h"

#include "arcade/ArcadeSystem.h"
#include "core/TaskHandle.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "scene/SceneDraw.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "platform/system/DebugOutput.h"
#include "scene/GameContext.h"
#include "scene/SceneCuePlayer.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/closing/GameOver.h"

namespace {

constexpr uint32_t kSceneGroups = 1024;
constexpr int32_t kFadeBlack = 1;
constexpr float kFadeSpeed = 1.0f / 60.0f;
constexpr int32_t kFileLoaded = 6;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// The page sits in the 2D pass under the scene manager's covers.
constexpr uint32_t kDrawLevel = 7;
constexpr uint32_t kDrawPass = 11;
constexpr int32_t kRegionEnglish = 1;

// Digit width equals digitStep, so the digits abut leftwards from rightDigit: 24 pixels on the 640
// page and 48 on the wide one.
constexpr ThanksCountLayout kLayout640 = {{428, 50, 528, 88}, {599, 53, 623, 89}, 24};
constexpr ThanksCountLayout kLayoutWide = {{857, 33, 1057, 109}, {1198, 37, 1246, 109}, 48};

}  // namespace

ThanksPage::ThanksPage(const SceneFactoryRecord& record)
    : ClosingScene(record.owner), winCount_(record.param < 0 ? 0 : record.param) {}

ThanksPage::~ThanksPage() { delete textures_; }

const ThanksCountLayout& ThanksPage::CountLayout(int32_t wide) {
  return wide != 0 ? kLayoutWide : kLayout640;
}

int32_t ThanksPage::CountDigits(int32_t count, int32_t digits[10]) {
  uint32_t value = count < 0 ? 0 : static_cast<uint32_t>(count);
  int32_t n = 0;
  // The do-while gives 0 one digit. Ten digits hold any uint32_t, so the cap never drops a digit.
  // Example: 305 gives {5, 0, 3} and returns 3.
  do {
    digits[n++] = static_cast<int32_t>(value % 10);
    value /= 10;
  } while (value != 0 && n < 10);
  return n;
}

void ThanksPage::Load() {
  wide_ = GameContext::Instance().screenMode == kScreenMode640 ? 0 : 1;
  page_.Acquire(wide_ != 0 ? kPagePathWide : kPagePath640, 0, 0);
  RequestCueSheet();
}

int32_t ThanksPage::IsReady() {
  if (PollCueSheet() == 0) return 0;
  // Once the textures were built, later polls return 1 without building them again.
  if (pageDone_ != 0) return 1;
  if (failure_.CheckFile(GetName(), page_, wide_ != 0 ? kPagePathWide : kPagePath640)) return 0;
  if (!page_.IsLoaded()) return 0;
  textures_ = TextureList::CreateFromPack(page_.GetData(), static_cast<uint32_t>(page_.GetSize()),
                                          kTextureKeepSize);
  // A picture pack that cannot be read leaves the page black for its 240 frames.
  if (textures_ == nullptr) {
    platform::OutputDebugString("ThanksPage: the thanks page picture cannot be used\n");
  }
  pageDone_ = 1;
  return 1;
}

void ThanksPage::Start() {
  if (AddUpdateTask("THANKS PAGE", &UpdateTask, kSceneGroups, 0) != nullptr) *Counter() = kFrames;
  AddRenderTask("THANKS PAGE", &RenderTask, kSceneGroups, 0);
  const GameContext& context = GameContext::Instance();
  showCount_ = winCount_ > 0 && ArcadeSystem::Instance().Config().peerType != kPeerNoLan ? 1 : 0;
  captionLanguage_ = context.region == kRegionEnglish ? 1 : 0;
  RestoreRowGains();
  ReportKind(kSceneKindGame);
  MoveSidesOutOfPlay(true);
  // Requested now so the game-over screen can load while this page shows.
  owner_->Request(kSceneGameOver, GameOver::kNameEntryFlag, 0);
  owner_->FadeIn(kFadeBlack, kFadeSpeed);
}

void ThanksPage::Unload() {
  UnloadCueSheet();
  delete textures_;
  textures_ = nullptr;
  page_.Release(true);
  pageDone_ = 0;
}

void ThanksPage::Update(TaskHandle* handle) {
  int32_t* counter = Counter();
  if (counter == nullptr) return;
  // The first update sees 240 and plays cue 5, update 101 sees 140 and plays cue 6, and update 240
  // sees 1 and starts the fade out.
  if (*counter == kFrames) PlayCue(SceneCuePlayer::kVoiceCueRow, kFirstCue);
  if (*counter == kSecondCueFrame) PlayCue(SceneCuePlayer::kVoiceCueRow, kSecondCue);
  if ((*counter)-- == 1) {
    owner_->FadeOut(kFadeBlack, kFadeSpeed, 1);
    SetTaskHandleCallback(handle, nullptr);
  }
}

void ThanksPage::UpdateTask(TaskHandle* handle) {
  if (auto* scene = static_cast<ThanksPage*>(GetTaskScene(handle))) scene->Update(handle);
}

void ThanksPage::RenderTask(TaskHandle* handle) {
  if (auto* scene = static_cast<ThanksPage*>(GetTaskScene(handle))) scene->Render();
}

void ThanksPage::Render() {
  if (GetSceneDrawTarget().core == nullptr) return;
  RenderCore& core = *GetSceneDrawTarget().core;
  RenderContext& context = core.GetCurrentContext();
  context.PushSortKey();
  context.SetSortKey(kDrawLevel, 0, kDrawPass, 0);
  context.CommitSortKey();
  ScreenSize saved;
  // The page is drawn in its own 2D screen size, so the count rectangles are in page pixels.
  const int32_t layout = wide_ != 0 ? kScreenLayoutWide : kScreenLayoutStandard;
  SetScreenLayout(layout, &saved, &core);
  context.SetBlendState(kBlendAlpha);
  DrawFullScreenColorRect(core, CornerColors{kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack});
  // A page pack with fewer pictures draws only those it has.
  if (textures_ != nullptr && textures_->Count() > kPicture) {
    textures_->BindEntry(kPicture, core, 0);
    DrawScreenImage(textures_->At(kPicture), layout, core, 0.5f, 0.5f,
                    kImageFractionalPosition | kImageUnscaled | kImageCentred);
  }
  if (showCount_ != 0) DrawCount(core);
  // The earlier layout is restored only when one was saved.
  if (saved.width != 0 && saved.height != 0) RestoreScreenLayout(&saved, core);
  context.PopSortKey();
  context.CommitSortKey();
}

void ThanksPage::DrawCount(RenderCore& core) const {
  if (textures_ == nullptr) return;
  const ThanksCountLayout& layout = CountLayout(wide_);
  const int32_t caption = captionLanguage_ != 0 ? kCaptionEnglish : kCaptionJapanese;
  // Each entry is drawn only when the pack has it.
  if (textures_->Count() > caption) {
    textures_->BindEntry(caption, core, 0);
    Draw2DTexturedRect(core, Rect2D{layout.caption[0], layout.caption[1], layout.caption[2], layout.caption[3]},
                       TexRect2D{0.0f, 0.0f, 1.0f, 1.0f});
  }
  if (textures_->Count() <= kDigitStrip) return;
  textures_->BindEntry(kDigitStrip, core, 0);
  int32_t digits[10];
  const int32_t n = CountDigits(winCount_, digits);
  for (int32_t k = 0; k < n; ++k) {
    const float shift = layout.digitStep * static_cast<float>(k);
    // The strip holds digits 0 to 9 in ten equal columns, so digit 7 reads u from 0.7 to 0.8.
    const float u = static_cast<float>(digits[k]) / 10.0f;
    // Digit k shifts left by k steps. On the 640 page, 123 draws 3 at 599-623, 2 at 575-599 and 1
    // at 551-575.
    Draw2DTexturedRect(core,
                       Rect2D{layout.rightDigit[0] - shift, layout.rightDigit[1],
                              layout.rightDigit[2] - shift, layout.rightDigit[3]},
                       TexRect2D{u, 0.0f, static_cast<float>(digits[k] + 1) / 10.0f, 1.0f});
  }
}

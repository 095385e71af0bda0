/*
 * Shows the newest downloaded news picture. Load reads the file synchronously. IsReady decodes it
 * once into a texture and wraps that texture in a texture list. Start either skips straight to the
 * maker logo with no tasks and no fade, or adds an update and a render task and requests the logo
 * as successor. The update task counts 580 frames or leaves for the title on a start request. The
 * render task draws full screen, or letterboxed in the 640 x 480 mode. Unload releases the list,
 * or the bare texture if no list took it, then the file.
 */
#include "scene/attract/NesysNews.h"

#include <string>

#include "core/TaskHandle.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "net/nesys/NesysAdapter.h"
#include "platform/image/TextureLoader.h"
#include "platform/video/RenderStates.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/attract/PictureScene.h"

namespace {

constexpr float kSceneFadeSpeed = 0.05f;
constexpr int32_t kBlackFade = 1;
constexpr uint32_t kNewsGroup = 4096;
constexpr uint32_t kTopLevel = 7;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// The 16:9 band of the 640 x 480 screen.
constexpr Rect2D kBand640 = {0.0f, 60.0f, 640.0f, 420.0f};

}  // namespace

NesysNews::NesysNews(const SceneFactoryRecord& record) : Scene(record.owner) {}

NesysNews::~NesysNews() { Unload(); }

void NesysNews::Load() {
  NesysContentEntry entry;
  // The entry is cleared so its fields are defined even when no newest entry is found.
  entry.Clear();
  NesysAdapter& adapter = NesysAdapter::Instance();
  // GetNewest must return exactly 1. Otherwise hasFile_ stays false and Start skips the screen.
  if (adapter.IsStarted() == 0 || adapter.GetDownloadList().GetNewest(kContentNews, &entry) != 1) {
    return;
  }
  const std::string host = ContentDownloadPath(entry.path);
  // An empty path means the content path was rejected, so nothing is read.
  if (host.empty()) return;
  // A read counts only with data present. On failure the file is closed at once, so nothing stays
  // open for a screen that will be skipped.
  hasFile_ = file_.LoadSync(host.c_str(), 0) != 0 && file_.GetData() != nullptr;
  if (!hasFile_) file_.Close();
}

int32_t NesysNews::IsReady() {
  // The decode is tried at most once. ready_ is set before it, so a failed decode is not retried
  // on later polls.
  if (!hasFile_ || ready_) return 1;
  ready_ = true;
  platform::Device* device = Renderer::Instance().device;
  if (device == nullptr) return 1;
  if (platform::CreateTextureFromFileInMemoryEx(
          device, file_.GetData(), static_cast<uint32_t>(file_.GetSize()), platform::kD3dxDefault,
          platform::kD3dxDefault, 1, 0, platform::kFmtUnknown, platform::kPoolManaged,
          platform::kD3dxDefault, platform::kD3dxDefault, 0, &texture_) < 0) {
    // A negative result is a failed decode. Zeroing the handle keeps Unload from releasing a
    // texture that was never created.
    texture_ = 0;
    return 1;
  }
  platform::SurfaceDesc desc{};
  // The texture's top-level size is what the list registers it with.
  device->GetLevelDesc(texture_, 0, &desc);
  picture_ = TextureList::Create();
  // If the list cannot be created or cannot take the texture, the list is dropped. texture_ stays
  // set so Unload releases it directly.
  if (picture_ == nullptr || picture_->AddExisting(texture_, desc.width, desc.height) != kOk) {
    delete picture_;
    picture_ = nullptr;
  }
  // Always ready: a failed decode only leaves picture_ null, and Draw then returns without
  // drawing.
  return 1;
}

void NesysNews::Start() {
  if (owner_ == nullptr) return;
  // The skip path requests the logo and switches to it at once, so this screen adds no frame or
  // fade of its own.
  if (NesysAdapter::Instance().GetState() != kNesysOnline || !hasFile_) {
    owner_->Request(kSceneLogoMorbek, 0, 0);
    owner_->StopCurrent();
    owner_->ActivateNext();
    return;
  }
  ReportKind(kSceneKindAttract);
  AddUpdateTask("NESYS NEWS", &NesysNews::UpdateTask, kNewsGroup, 0);
  // The news's update task runs at sort key 0, ahead of other scene work.
  if (SceneTaskData* data = GetSceneTaskData(&updateTask_)) data->words[0] = kShownFrames;
  AddRenderTask("NESYS NEWS", &NesysNews::RenderTask, kNewsGroup, 0);
  // Requested now so the logo loads while the news is shown.
  owner_->Request(kSceneLogoMorbek, 0, 0);
  owner_->FadeIn(kBlackFade, kSceneFadeSpeed);
}

void NesysNews::UpdateTask(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data == nullptr || data->scene == nullptr) return;
  auto& scene = static_cast<NesysNews&>(*data->scene);
  SceneManager* owner = scene.owner_;
  if (owner == nullptr) return;
  // Same skip as the logo screens: the preloaded logo is dropped for the title with param 1, and
  // the update callback is cleared.
  if (IsAttractSkipRequested() != 0) {
    owner->CancelNext();
    owner->Request(kSceneTitle, 1, 0);
    if (owner->GetFadeState() != kFadeOut) owner->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
    SetTaskHandleCallback(&scene.updateTask_, nullptr);
    return;
  }
  // Post-decrement: with 580 frames the fade starts on the 580th update, when the count goes from
  // 1 to 0.
  if (data->words[0]-- == 1) owner->FadeOut(kBlackFade, kSceneFadeSpeed, 1);
}

void NesysNews::RenderTask(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  if (data != nullptr && data->scene != nullptr) static_cast<NesysNews&>(*data->scene).Draw();
}

// In the 640 x 480 mode the picture is letterboxed into the 16:9 band; otherwise full screen.
void NesysNews::Draw() const {
  if (picture_ == nullptr) return;
  // Other screen modes use the shared full-screen picture draw.
  if (GameContext::Instance().screenMode != kScreenMode640) {
    DrawScreenPicture(picture_, kTopLevel);
    return;
  }
  RenderCore* core = GetSceneDrawTarget().core;
  if (core == nullptr) return;
  RenderContext& context = core->GetCurrentContext();
  RenderCommandWriter& writer = context.Writer();
  // The caller's sort key is saved and restored at the end. BeginRun after each key change makes
  // the following commands use the new key.
  const DrawSortKey saved = writer.CurrentKey();
  writer.SetCurrentKey(PackDrawSortKey(kTopLevel, 0, 12, 0));
  writer.BeginRun();
  ScreenSize size;
  // If the layout cannot be set, nothing is drawn, but the sort key is still restored below.
  if (SetScreenLayout(kScreenLayoutStandard, &size, core)) {
    // The black fill covers the whole screen, so the areas above and below the 60-to-420 band stay
    // black.
    DrawFullScreenColorRect(*core, CornerColors{kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack});
    context.SetSamplerFilter(0, platform::kTexFilterLinear, platform::kTexFilterLinear, 0, 0);
    picture_->BindEntry(0, *core, 0);
    Draw2DTexturedRect(*core, kBand640, TexRect2D{0.0f, 0.0f, 1.0f, 1.0f});
    // Point filtering is set back for later draws.
    context.SetSamplerFilter(0, platform::kTexFilterPoint, platform::kTexFilterPoint, 0, 0);
    RestoreScreenLayout(&size, *core);
  }
  writer.SetCurrentKey(saved);
  writer.BeginRun();
}

void NesysNews::Unload() {
  // The list holds the texture as an existing one; releasing the list releases it.
  if (picture_ != nullptr) {
    picture_->ReleaseAll();
    delete picture_;
    picture_ = nullptr;
  } else if (texture_ != 0 && Renderer::Instance().device != nullptr) {
    Renderer::Instance().device->ReleaseObject(texture_);
  }
  // The state is reset so a later Load and IsReady start over.
  texture_ = 0;
  file_.Close();
  hasFile_ = false;
  ready_ = false;
}

/*
 * Implements the single-picture screens. The constructor fixes the path by screen mode, Load
 * requests the file, and IsReady polls until it loads and then builds the texture list once.
 * Unload frees the list and then the file. DrawScreenPicture draws the list's first texture over
 * the full screen under a temporary sort key and sampler state, and restores both afterwards.
 */
#include "scene/attract/PictureScene.h"

#include "graphics/2d/Draw2D.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/TextureList.h"
#include "platform/video/RenderStates.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"

namespace {

constexpr uint32_t kPicturePass = 12;
constexpr uint32_t kPackFlags = 1;

}  // namespace

PictureScene::PictureScene(const SceneFactoryRecord& record, const char* path640,
                           const char* pathWide)
    : Scene(record.owner),
      path_(GameContext::Instance().screenMode == kScreenMode640 ? path640 : pathWide) {}

PictureScene::~PictureScene() { Unload(); }

void PictureScene::Load() { file_.Acquire(path_, 0, 0); }

int32_t PictureScene::IsReady() {
  if (ready_ != 0) return 1;
  // Not ready while the file is still loading or after CheckFile reports a failure.
  if (failure_.CheckFile(GetName(), file_, path_) || !file_.IsLoaded()) return 0;
  // If Create returns null, the scene still becomes ready with no picture.
  picture_ = TextureList::Create();
  if (picture_ != nullptr &&
      picture_->LoadPack(file_.GetData(), static_cast<uint32_t>(file_.GetSize()), kPackFlags) !=
          kOk) {
    delete picture_;
    picture_ = nullptr;
  }
  // Latched, so later polls return 1 without rebuilding the list.
  ready_ = 1;
  return 1;
}

void PictureScene::Unload() {
  delete picture_;
  picture_ = nullptr;
  // The file is released after the list is deleted, in the order the header gives.
  file_.Release(true);
  ready_ = 0;
}

void PictureScene::DrawPicture(uint32_t level) const { DrawScreenPicture(picture_, level); }

void DrawScreenPicture(const TextureList* picture, uint32_t level) {
  RenderCore* core = GetSceneDrawTarget().core;
  if (core == nullptr || picture == nullptr || picture->Count() == 0) return;
  RenderContext& context = core->GetCurrentContext();
  RenderCommandWriter& writer = context.Writer();
  const DrawSortKey saved = writer.CurrentKey();
  // The key packs this level with layer 0, pass 12 and depth 0.
  writer.SetCurrentKey(PackDrawSortKey(level, 0, kPicturePass, 0));
  writer.BeginRun();
  context.SetSamplerFilter(0, platform::kTexFilterLinear, platform::kTexFilterLinear, 0, 0);
  context.SetSamplerAddress(0, platform::kTexAddressClamp, platform::kTexAddressClamp);
  picture->BindEntry(0, *core, 0);
  // The rectangle spans the current screen size from the shader parameters, so one draw fits
  // either screen mode.
  const float width = static_cast<float>(core->shaderParams.screenWidth);
  const float height = static_cast<float>(core->shaderParams.screenHeight);
  Draw2DTexturedRect(*core, Rect2D{0.0f, 0.0f, width, height}, TexRect2D{0.0f, 0.0f, 1.0f, 1.0f});
  // Point filtering and wrapping are set back for the draws that follow.
  context.SetSamplerFilter(0, platform::kTexFilterPoint, platform::kTexFilterPoint, 0, 0);
  context.SetSamplerAddress(0, platform::kTexAddressWrap, platform::kTexAddressWrap);
  // The caller's key is restored, and a new run starts so later commands use it.
  writer.SetCurrentKey(saved);
  writer.BeginRun();
}

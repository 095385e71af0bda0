/*
 * Plays one movie into two textures. Build opens the movie, reads its size and duration, makes the
 * two frame textures and hands them to the sample grabber callback, then installs that callback on
 * the player. Any failure along the way releases everything and returns 0. Draw uploads the
 * callback's current picture and binds the list entry the callback names as current. The texture
 * list lives from construction to destruction, while the player and the callback live only from
 * Build to Release.
 */
#include "scene/movie/MovieGraph.h"

#include <cmath>

#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "scene/SceneDraw.h"
#include "scene/movie/SampleGrabberCallback.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr float kSilentLevel = 0.00001f;

}  // namespace

MovieGraph::MovieGraph() : textures_(TextureList::Create()) {}

MovieGraph::~MovieGraph() {
  Release();
  delete textures_;
}

int32_t MovieGraph::Build(const char* path) {
  // The earlier player, callback and textures are released first, so building twice leaves nothing
  // behind.
  Release();
  player_ = new platform::MoviePlayer;
  callback_ = new SampleGrabberCallback;
  if (player_ == nullptr || callback_ == nullptr || textures_ == nullptr) {
    lastResult_ = platform::kMediaErrOutOfMemory;
    Release();
    return 0;
  }
  lastResult_ = player_->Open(path);
  // Each step runs only when every earlier one succeeded, so lastResult_ holds the first failure.
  if (lastResult_ == kOk) {
    width_ = player_->GetWidth();
    height_ = player_->GetHeight();
    player_->GetDuration(&duration_);
    lastResult_ = CreateFrameTextures();
  }
  if (lastResult_ == kOk) lastResult_ = player_->SetCallback(callback_, platform::kGrabberBufferMode);
  // Release also empties the texture list, so a failed Build leaves no frame textures.
  if (lastResult_ != kOk) {
    Release();
    return 0;
  }
  return 1;
}

// Two textures of the picture size, X8R8G8B8, one level, managed; the list owns them.
Result MovieGraph::CreateFrameTextures() {
  platform::Device* device = Renderer::Instance().device;
  if (device == nullptr) return platform::kMediaErrFail;
  for (int i = 0; i < 2; ++i) {
    platform::ObjectId texture = 0;
    if (device->CreateTexture(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), 1, 0,
                              platform::kFmtX8R8G8B8, platform::kPoolManaged, &texture) < 0 ||
        texture == 0) {
      // A failed creation returns before the texture enters the list; textures made earlier stay
      // there until Release.
      return platform::kMediaErrOutOfMemory;
    }
    const Result added = textures_->AddExisting(texture, static_cast<uint32_t>(width_),
                                                static_cast<uint32_t>(height_));
    // The list's entry took its own reference.
    device->ReleaseObject(texture);
    if (added != kOk) return platform::kMediaErrOutOfMemory;
  }
  const Texture* first = textures_->At(0);
  const Texture* second = textures_->At(1);
  // The callback gets both textures, the first entry's stored width and height, and the movie's
  // picture size.
  if (!callback_->SetTextures(first->texture, second->texture, first->width, first->height,
                              static_cast<uint32_t>(width_), static_cast<uint32_t>(height_))) {
    return platform::kMediaErrOutOfMemory;
  }
  return kOk;
}

void MovieGraph::Release() {
  if (player_ != nullptr) {
    // The player is stopped before it is closed and deleted.
    player_->Stop();
    player_->Close();
  }
  delete player_;
  player_ = nullptr;
  delete callback_;
  callback_ = nullptr;
  // A rebuilt graph makes its own textures: the list holds only the frames that are fed.
  if (textures_ != nullptr) textures_->ReleaseAll();
  width_ = height_ = 0;
  duration_ = 0.0;
}

void MovieGraph::SetVolumeLevel(float level) {
  // The range test is written so that NaN fails it too and leaves the volume as it is.
  if (player_ == nullptr || !(level >= 0.0f && level <= 1.0f)) return;
  if (level > kSilentLevel) {
    // For example, level 0.5 gives 2000 × log10(0.5) = -602.06, truncated to -602; level 1 gives
    // 0.
    player_->SetVolume(static_cast<int32_t>(2000.0 * std::log10(static_cast<double>(level))));
  } else {
    player_->SetVolume(platform::MoviePlayer::kVolumeSilent);
  }
}

void MovieGraph::Draw(RenderCore& core, const Rect2D& rect, bool fillBlack) {
  // Nothing is drawn until both frame textures are in the list and the callback exists.
  if (textures_ == nullptr || textures_->Count() < 2 || callback_ == nullptr) return;
  callback_->UploadCurrent(Renderer::Instance().device);
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  // The current sort key is saved so the commands recorded after Draw keep their own key.
  const DrawSortKey saved = writer.CurrentKey();
  writer.SetCurrentKey(PackDrawSortKey(kSceneOverlayLevel, 0, kSceneOverlayPass, 0));
  writer.BeginRun();
  writer.SetBlendState(kBlendOff);
  if (fillBlack) {
    DrawFullScreenColorRect(core, CornerColors{kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack});
  }
  textures_->BindEntry(callback_->GetCurrentIndex(), core, 0);
  Draw2DTexturedRect(core, rect, TexRect2D{0.0f, 1.0f, 1.0f, 0.0f});
  writer.SetBlendState(core.GetCurrentContext().state.blend[0]);
  writer.SetCurrentKey(saved);
  // A new run is begun under the restored key, so the movie's commands stay in their own run.
  writer.BeginRun();
}

/*
 * Loads one pack as a texture list and draws its first texture centred over opaque black on the 2D
 * screen layout chosen by the screen mode. Load starts the read, IsLoaded is polled until it turns
 * the read pack into the texture list, and Release undoes both.
 */
#include "scene/GameOverBackdrop.h"

#include "graphics/2d/Draw2D.h"
#include "graphics/resource/TextureList.h"
#include "scene/GameContext.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// Centred, the position as fractions of the screen, scaled by the width ratio.
constexpr uint32_t kBackdropFlags = kImageFractionalPosition | kImageScaleByWidth | kImageCentred;

}  // namespace

void GameOverBackdrop::Load(int32_t synchronous) {
  // Releasing first drops the texture list and failure flag of any earlier load, so a new load
  // starts from nothing.
  Release();
  pack_.Acquire(kPackPath, synchronous, 0);
}

int32_t GameOverBackdrop::IsLoaded() {
  if (loaded_ != 0) return 1;
  // The list is built at most once per load: after a failed build, listFailed_ stops further tries
  // until Release.
  if (listFailed_ != 0 || !pack_.IsLoaded()) return 0;
  textures_ = TextureList::CreateFromPack(pack_.GetData(), static_cast<uint32_t>(pack_.GetSize()), 0);
  if (textures_ == nullptr) {
    listFailed_ = 1;
    return 0;
  }
  loaded_ = 1;
  return 1;
}

void GameOverBackdrop::Draw(RenderCore& core, int32_t screenMode) const {
  const int32_t layout = screenMode == kScreenMode640 ? kScreenLayoutStandard : kScreenLayoutWide;
  ScreenSize saved;
  // When the layout cannot be set, nothing is drawn and no screen size needs restoring.
  if (!SetScreenLayout(layout, &saved, &core)) return;
  DrawFullScreenColorRect(core, CornerColors{kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack});
  if (textures_ != nullptr && textures_->Count() > 0) {
    textures_->BindEntry(0, core, 0);
    DrawScreenImage(textures_->At(0), layout, core, 0.5f, 0.5f, kBackdropFlags);
  }
  RestoreScreenLayout(&saved, core);
}

bool GameOverBackdrop::HasFailed() const {
  if (loaded_ != 0) return false;
  return listFailed_ != 0 || pack_.GetFile() == nullptr || pack_.HasFailed();
}

void GameOverBackdrop::Release() {
  delete textures_;
  textures_ = nullptr;
  pack_.Release(true);
  loaded_ = 0;
  listFailed_ = 0;
}

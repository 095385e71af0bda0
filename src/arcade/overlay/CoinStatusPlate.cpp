/*
 * Shows the coin status picture over the scenes. Initialize starts loading the picture for the
 * screen mode, and the first Draw after it has loaded builds the texture list. Update steps the
 * state once per frame using counter: fade-in counts up to shown, while countdown and fade-out
 * count down to hidden. Draw picks one of three stacked cells from the prompt kind and tints it
 * white with the prompt's alpha, which fade-out scales down.
 */
#include "arcade/overlay/CoinStatusPlate.h"

#include "arcade/text/CreditLine.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/resource/TextureList.h"
#include "scene/GameContext.h"

namespace {

constexpr int32_t kFadeInFrames = 20;
constexpr char kPicture[] = "Game\\CoinStatus\\coin_status.emb";
constexpr char kPicture640[] = "Game\\CoinStatus\\coin_status_640.emb";

}  // namespace

CoinStatusPlate::~CoinStatusPlate() { Release(); }

void CoinStatusPlate::Initialize(int32_t screenMode, int32_t synchronous) {
  // Releasing first means a repeated Initialize drops the textures of the earlier picture before
  // the new one loads.
  Release();
  screenMode_ = screenMode;
  picture_.Acquire(screenMode == kScreenMode640 ? kPicture640 : kPicture, synchronous, 0);
}

void CoinStatusPlate::Release() {
  delete textures_;
  textures_ = nullptr;
  picture_.Release(true);
}

bool CoinStatusPlate::EnsureTextures() {
  if (textures_ != nullptr) return true;
  if (!picture_.IsLoaded()) return false;
  textures_ = TextureList::CreateFromPack(picture_.GetData(),
                                          static_cast<uint32_t>(picture_.GetSize()), 0);
  return textures_ != nullptr;
}

void CoinStatusPlate::Update() {
  if (enabled == 0) return;
  switch (state) {
    case kCoinStatusFadeIn:
      // The counter is compared before it is incremented, so fade-in takes 21 updates (0 through
      // 20) before the plate is shown.
      if (counter++ == kFadeInFrames) {
        state = kCoinStatusShown;
        counter = 0;
      }
      break;
    case kCoinStatusCountdown:
    case kCoinStatusFadeOut:
      // A counter of 20 takes 21 updates to reach hidden and is left at -1.
      if (counter-- == 0) state = kCoinStatusHidden;
      break;
    default:
      break;
  }
}

int32_t CoinStatusPlate::ChooseCell(int32_t plateState, int32_t promptKind) {
  if (plateState == kCoinStatusFadeOut) return 0;
  switch (promptKind) {
    case kPromptInsertCoin: return 1;
    case kPromptInsertMoreCoin: return 2;
    case kPromptPressStart:
    case kPromptPress1PStart:
    case kPromptPress2PStart: return 0;
    default: return -1;
  }
}

float CoinStatusPlate::ComputeAlpha(float promptAlpha) {
  // Fade-out scales the last shown alpha by counter/20: counter 10 with 0.8 gives 0.4.
  if (state == kCoinStatusFadeOut) return static_cast<float>(counter) * lastAlpha_ * 0.05f;
  lastAlpha_ = promptAlpha;
  return promptAlpha;
}

void CoinStatusPlate::Draw(RenderCore& core, int32_t promptKind, float promptAlpha) {
  if (enabled == 0 || state == kCoinStatusHidden) return;
  const int32_t cell = ChooseCell(state, promptKind);
  if (cell < 0) return;
  const float alpha = ComputeAlpha(promptAlpha);
  if (!EnsureTextures() || textures_->Count() == 0) return;
  const bool small = screenMode_ == kScreenMode640;
  const float cx = small ? 320.0f : 640.0f, cy = small ? 372.0f : 584.0f;
  const float hw = small ? 122.0f : 204.0f, hh = small ? 18.0f : 28.0f;
  const uint32_t a = static_cast<uint32_t>(alpha * 255.0f) & 0xFF;
  const uint32_t colour = a << 24 | 0x00FFFFFFu;
  textures_->BindEntry(0, core, 0);
  // Cell 1 samples v from 1/3 to 2/3. In wide mode the plate spans x 436-844 and y 556-612.
  Draw2DColorTexturedRect(core, Rect2D{cx - hw, cy - hh, cx + hw, cy + hh},
                          TexRect2D{0.0f, cell / 3.0f, 1.0f, (cell + 1) / 3.0f},
                          CornerColors{colour, colour, colour, colour});
}

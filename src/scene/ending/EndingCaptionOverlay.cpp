/*
 * Keeps five caption layers, each a copy of a picture's placement and fade times, and steps them
 * through fading in, holding and fading out. LoadCaptions supplies the texture list and
 * SetScreenMode the scale and origin. StartLayer and EndCaption are called as subtitle cues start
 * and end, Update runs once a frame, and Draw renders each visible layer as a white quad whose
 * alpha follows its fade counter. A layer's counter counts down, and its state only changes on the
 * call after the counter has reached zero.
 */
#include "scene/ending/EndingCaptionOverlay.h"

#include "graphics/2d/Draw2D.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "scene/GameContext.h"

namespace {

constexpr uint32_t kCaptionPackFlags = 3;
constexpr float kStandardScale = 0.65f;

struct ScreenScale {
  float x, y;
};

// Reference pixels to 2D screen units for the caption layout of the screen mode.
ScreenScale CaptionScale(const RenderCore& core, bool standard) {
  const RenderContext& context = const_cast<RenderCore&>(core).GetCurrentContext();
  const float w = static_cast<float>(core.shaderParams.screenWidth);
  const float h = static_cast<float>(core.shaderParams.screenHeight);
  float vw = static_cast<float>(context.state.viewport.width);
  float vh = static_cast<float>(context.state.viewport.height);
  // A viewport with no width or height falls back to the full screen size, so the ratios below
  // never divide by zero.
  if (vw <= 0.0f || vh <= 0.0f) {
    vw = w;
    vh = h;
  }
  ScreenScale s{};
  if (standard) {
    // The 640 x 480 layout fits the height when the viewport is wider than 4:3. For example, a 640
    // x 480 screen with an 800 x 480 viewport gives s.y = 1 and s.x = 640 / 800 = 0.8; otherwise
    // the width is fitted.
    if (vw * 3.0f > vh * 4.0f) {
      s.y = h / 480.0f;
      s.x = s.y * w / vw;
    } else {
      s.x = w / 640.0f;
      s.y = s.x * h / vh;
    }
  } else if (w * 9.0f > h * 16.0f) {
    s.y = h / 720.0f;
    s.x = s.y * w / vw;
  } else {
    s.x = w / 1280.0f;
    s.y = s.x * h / vh;
  }
  return s;
}

uint32_t LayerColour(const CaptionLayer& layer) {
  // Fading out, alpha falls with the counter from 1 to 0; fading in, alpha rises as the counter
  // falls. With fadeIn 10 and counter 4, alpha is 0.6 and is stored as 153 in the top byte over
  // white; a zero fade length leaves alpha at 1.
  float alpha = 1.0f;
  if (layer.state == CaptionLayer::kFadingOut && layer.fadeOut > 0) {
    alpha = static_cast<float>(layer.counter) / static_cast<float>(layer.fadeOut);
  } else if (layer.state == CaptionLayer::kFadingIn && layer.fadeIn > 0) {
    alpha = 1.0f - static_cast<float>(layer.counter) / static_cast<float>(layer.fadeIn);
  }
  // The negated test also turns a NaN into 0.
  if (!(alpha > 0.0f)) alpha = 0.0f;
  if (alpha > 1.0f) alpha = 1.0f;
  return (static_cast<uint32_t>(alpha * 255.0f + 0.5f) << 24) | 0x00FFFFFFu;
}

}  // namespace

EndingCaptionOverlay::~EndingCaptionOverlay() { delete captions_; }

Result EndingCaptionOverlay::LoadCaptions(const void* pack, uint32_t size) {
  // The old list is freed before the new one is made, so a failed Create leaves captions_ null and
  // Draw returns at once.
  delete captions_;
  captions_ = TextureList::Create();
  if (captions_ == nullptr) return kErrOutOfMemory;
  return captions_->LoadPack(pack, size, kCaptionPackFlags);
}

void EndingCaptionOverlay::SetScreenMode(int32_t screenMode) {
  standard_ = screenMode == kScreenMode640;
  scale_ = standard_ ? kStandardScale : 1.0f;
  originX_ = 0.5f;
  originY_ = standard_ ? 0.85f : 0.88f;
}

void EndingCaptionOverlay::Reset() {
  for (CaptionLayer& layer : layers_) layer = CaptionLayer{};
}

void EndingCaptionOverlay::Update() {
  for (CaptionLayer& layer : layers_) {
    if (layer.state == CaptionLayer::kOff) continue;
    // The counter runs down first: a layer with fadeIn 10 spends ten Update calls fading in and
    // turns to holding on the eleventh.
    if (layer.counter > 0) {
      --layer.counter;
      continue;
    }
    switch (layer.state) {
      case CaptionLayer::kFadingOut:
        layer.state = CaptionLayer::kOff;
        break;
      case CaptionLayer::kHolding:
        // A negative counter (hold -1) holds until EndCaption.
        if (layer.counter == 0) {
          layer.state = CaptionLayer::kFadingOut;
          layer.counter = layer.fadeOut;
        }
        break;
      case CaptionLayer::kFadingIn:
        layer.state = CaptionLayer::kHolding;
        layer.counter = layer.hold;
        break;
      default:
        break;
    }
  }
}

void EndingCaptionOverlay::EndCaption(int32_t layer) {
  if (layer < 0 || layer >= kLayerCount) return;
  CaptionLayer& l = layers_[layer];
  if (l.state == CaptionLayer::kFadingIn || l.state == CaptionLayer::kHolding) {
    l.state = CaptionLayer::kFadingOut;
    l.counter = l.fadeOut;
  }
}

void EndingCaptionOverlay::SwitchOff() {
  for (CaptionLayer& layer : layers_) {
    layer.state = CaptionLayer::kOff;
    layer.counter = 0;
  }
}

int32_t EndingCaptionOverlay::FindFreeLayer() const {
  for (int32_t i = 0; i < kLayerCount; ++i) {
    if (layers_[i].state == CaptionLayer::kOff) return i;
  }
  return -1;
}

void EndingCaptionOverlay::StartLayer(int32_t layer, const CaptionLayer& picture) {
  if (layer < 0 || layer >= kLayerCount) return;
  CaptionLayer& l = layers_[layer];
  // Whatever the layer held before is overwritten; callers choose the layer through FindFreeLayer.
  l = picture;
  l.state = CaptionLayer::kFadingIn;
  l.counter = picture.fadeIn;
}

void EndingCaptionOverlay::Draw(RenderCore& core) const {
  if (captions_ == nullptr) return;
  const ScreenScale s = CaptionScale(core, standard_);
  const float w = static_cast<float>(core.shaderParams.screenWidth);
  const float h = static_cast<float>(core.shaderParams.screenHeight);
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  writer.SetBlendState(kBlendAlpha);
  for (const CaptionLayer& layer : layers_) {
    if (layer.state == CaptionLayer::kOff) continue;
    // A picture the list does not have is not drawn.
    const Texture* picture = captions_->At(layer.picture);
    if (picture == nullptr) continue;
    // The centre is the origin fraction of the screen plus the offset times the layout scale, and
    // only the picture size is also multiplied by scale_. For example, on a 1280 x 720 screen and
    // viewport, a 400 x 60 picture at offset (0, 0) is centred at (640, 633.6) and spans 440..840
    // by 603.6..663.6.
    const float cx = originX_ * w + layer.x * s.x;
    const float cy = originY_ * h + layer.y * s.y;
    const float halfW = static_cast<float>(picture->storedWidth) * scale_ * s.x * 0.5f;
    const float halfH = static_cast<float>(picture->storedHeight) * scale_ * s.y * 0.5f;
    const uint32_t colour = LayerColour(layer);
    captions_->BindEntry(layer.picture, core, 0);
    Draw2DColorTexturedRect(core, Rect2D{cx - halfW, cy - halfH, cx + halfW, cy + halfH},
                            TexRect2D{0.0f, 0.0f, 1.0f, 1.0f},
                            CornerColors{colour, colour, colour, colour});
  }
  // The blend state recorded in the context is written back so that draws after the captions do
  // not keep alpha blending.
  writer.SetBlendState(core.GetCurrentContext().state.blend[0]);
}

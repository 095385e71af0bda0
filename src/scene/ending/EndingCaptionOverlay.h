#pragma once
// The caption pictures over the ending movie: five layers, each showing one picture of the
// caption texture list that fades in, holds and fades out at a fixed place near the bottom of the
// screen. The subtitle cues (EndingSubtitles) give pictures to free layers and end them; the
// ending's update task advances the layers once a frame and its render task draws them after
// the movie picture.
#include <cstdint>

#include "core/Result.h"

class RenderCore;
class TextureList;

struct CaptionLayer {
  enum State : int32_t { kOff = 0, kFadingOut = 1, kHolding = 2, kFadingIn = 3 };
  int32_t picture = 0;
  int32_t hold = -1;  // frames; negative holds until the layer is ended
  int32_t fadeIn = 0;
  int32_t fadeOut = 0;
  float x = 0.0f;  // offset of the picture centre from the origin, reference pixels
  float y = 0.0f;
  int32_t state = kOff;
  int32_t counter = 0;
};

class EndingCaptionOverlay {
 public:
  static constexpr int32_t kLayerCount = 5;

  // Scale 1.0, origin (0, 0), no texture list, five reset layers.
  EndingCaptionOverlay() = default;
  ~EndingCaptionOverlay();
  EndingCaptionOverlay(const EndingCaptionOverlay&) = delete;
  EndingCaptionOverlay& operator=(const EndingCaptionOverlay&) = delete;

  // The caption pictures: a new texture list from the pack (flags 3) replaces the old one.
  // 0 when the pack loaded; otherwise the list's result (the overlay then shows nothing).
  Result LoadCaptions(const void* pack, uint32_t size);
  // Scale and origin: 0.65 at (0.5, 0.85) in screen mode 2 (640 x 480), else 1.0 at (0.5, 0.88).
  void SetScreenMode(int32_t screenMode);

  void Reset();
  // One frame of every layer that is not off.
  void Update();
  // A layer fading in or holding starts fading out; other states and indices of 5 or more are
  // left alone.
  void EndCaption(int32_t layer);
  // Every layer off at once (the movie ended or was skipped).
  void SwitchOff();
  // The first layer that is off, or -1.
  int32_t FindFreeLayer() const;
  // Gives the layer its picture and starts fading it in.
  void StartLayer(int32_t layer, const CaptionLayer& picture);
  // Draws the layers that are not off, in layer order, alpha-blended over the 2D screen.
  void Draw(RenderCore& core) const;

  const CaptionLayer& GetLayer(int32_t layer) const { return layers_[layer]; }
  TextureList* GetCaptions() const { return captions_; }
  float GetScale() const { return scale_; }
  float GetOriginX() const { return originX_; }
  float GetOriginY() const { return originY_; }

 private:
  TextureList* captions_ = nullptr;
  bool standard_ = false;  // the 640 x 480 layout
  float scale_ = 1.0f;
  float originX_ = 0.0f;
  float originY_ = 0.0f;
  CaptionLayer layers_[kLayerCount];
};

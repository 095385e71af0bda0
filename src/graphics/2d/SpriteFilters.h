#pragma once
// The built-in sprite filters: stroke (id 0), directional, radial and twist blur (1-3), Sobel,
// Prewitt and two Laplacian edges (4-7), Gaussian blur (8) and the sound trigger (127). Ids 128
// and above belong to the users of the 2D system.
#include <cstdint>

class SpriteFilter;

constexpr int32_t kFilterStroke = 0;
constexpr int32_t kFilterDirectionalBlur = 1;
constexpr int32_t kFilterRadialBlur = 2;
constexpr int32_t kFilterTwistBlur = 3;
constexpr int32_t kFilterSobelEdge = 4;
constexpr int32_t kFilterPrewittEdge = 5;
constexpr int32_t kFilterLaplacian4Edge = 6;
constexpr int32_t kFilterLaplacian8Edge = 7;
constexpr int32_t kFilterGaussianBlur = 8;
constexpr int32_t kFilterSoundTrigger = 127;

// Pixel-shader registers the filters write.
constexpr uint32_t kFilterParamRegister = 136;
constexpr uint32_t kGlareColorRegister = 48;
constexpr uint32_t kGlareSwitchRegister = 3;
constexpr int32_t kSoundTriggerVoice = 9;

class SpriteFilters {
 public:
  // Re-applies the manager's screen rectangle and margins (so the anchors are recomputed), then
  // creates the ten filters once and registers them.
  static void Register();
  // Unregisters the ten ids and deletes the filters.
  static void Unregister();
  static SpriteFilter* Get(int32_t index);  // 0..9 in registration order; null when absent
};

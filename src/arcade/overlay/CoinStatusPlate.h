#pragma once
// The coin status plate: a three-cell picture (start prompt, insert coin, insert more coins)
// chosen by the first player's prompt and faded with it. Other parts show it, count it down or
// fade it out through its state.
#include <cstdint>

#include "io/FileRef.h"

class RenderCore;
class TextureList;

enum CoinStatusState : int32_t {
  kCoinStatusHidden = -1,
  kCoinStatusShown = 0,
  kCoinStatusFadeIn = 1,
  kCoinStatusCountdown = 2,  // shown for the counter's frames, then hidden
  kCoinStatusFadeOut = 3,
};

class CoinStatusPlate {
 public:
  CoinStatusPlate() = default;
  ~CoinStatusPlate();
  CoinStatusPlate(const CoinStatusPlate&) = delete;
  CoinStatusPlate& operator=(const CoinStatusPlate&) = delete;

  // Opens "Game\CoinStatus\coin_status.emb" ("coin_status_640.emb" in the 640 x 480 mode).
  void Initialize(int32_t screenMode, int32_t synchronous = 0);
  void Release();
  void Update();
  // The cell for the state and a prompt kind: 0 start, 1 insert coin, 2 insert more coins, -1
  // none.
  static int32_t ChooseCell(int32_t state, int32_t promptKind);
  // The alpha of this frame (in the fade-out a share of the last prompt alpha).
  float ComputeAlpha(float promptAlpha);
  void Draw(RenderCore& core, int32_t promptKind, float promptAlpha);

  int32_t enabled = 1;
  int32_t state = kCoinStatusHidden;
  int32_t counter = 0;

 private:
  bool EnsureTextures();

  FileRef picture_;
  TextureList* textures_ = nullptr;
  int32_t screenMode_ = 0;
  float lastAlpha_ = 0.0f;
};

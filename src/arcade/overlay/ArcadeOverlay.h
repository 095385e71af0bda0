#pragma once
// What the cabinet shows over every scene: the news ticker, the coin status plate, the network
// card notice and a one-line message. The game module makes one at start-up, updates it after
// the scenes and draws it after them, above everything they drew.
#include <cstdint>

#include "arcade/overlay/CoinStatusPlate.h"
#include "arcade/overlay/NesysCardNotice.h"
#include "arcade/overlay/NewsTicker.h"
#include "arcade/overlay/OverlayMessageLine.h"

class RenderCore;

class ArcadeOverlay {
 public:
  // Sort pass of the overlay's drawing and the depth of each display.
  static constexpr uint32_t kSortPass = 13;
  static constexpr uint32_t kTickerDepth = 1;
  static constexpr uint32_t kCoinStatusDepth = 2;
  static constexpr uint32_t kCardNoticeDepth = 3;
  static constexpr uint32_t kMessageDepth = 4;
  // The message line's pass, after the scenes' banners (pass 13 of the final layer).
  static constexpr uint32_t kTopPass = 15;

  ArcadeOverlay() = default;
  virtual ~ArcadeOverlay();
  ArcadeOverlay(const ArcadeOverlay&) = delete;
  ArcadeOverlay& operator=(const ArcadeOverlay&) = delete;

  // The overlay the game module made (null while the game module is down).
  static ArcadeOverlay* Current();
  static void SetCurrent(ArcadeOverlay* overlay);

  virtual void Release() { delete this; }
  // Ticker frame and text, card notice texts, coin status picture for the screen mode.
  virtual void Initialize(int32_t screenMode);
  virtual void Finalize();
  virtual void Update();
  virtual void Draw(RenderCore& core);
  // Both the ticker and the coin status; enabling restarts the ticker's animations and hides
  // the coin status.
  virtual void SetEnabled(int32_t on);
  // The ticker's frame-in, loop and frame-out end at once and the coin status hides.
  virtual void StopTicker();

  NewsTicker& Ticker() { return ticker_; }
  CoinStatusPlate& CoinStatus() { return coinStatus_; }
  NesysCardNotice& CardNotice() { return cardNotice_; }
  OverlayMessageLine& MessageLine() { return messageLine_; }

  // Opens the draw run of the display at `depth`, above whatever the scene drew.
  void BeginDisplay(RenderCore& core, uint32_t depth);

 private:
  void BeginDisplayAt(RenderCore& core, uint32_t layer, uint32_t pass, uint32_t depth);

  CoinStatusPlate coinStatus_;
  NewsTicker ticker_;
  NesysCardNotice cardNotice_;
  OverlayMessageLine messageLine_;
  int32_t screenMode_ = 0;
};

// The LAN match session's message sink: the text goes to the current overlay's message line.
void SetOverlayMessage(const char16_t* text);

#pragma once
// The scrolling news ticker at the bottom of the screen: the newest downloaded "ticker" text
// (or a built-in line) cut into up to four pieces of 64 characters, each rendered once into a
// texture, scrolled by 2 pixels a frame inside an animated frame. It runs only while the
// network service is online; the attract scenes start it and the ranking scenes end it.
#include <cstdint>

#include "graphics/2d/SpritePackage.h"

class LayoutNode;
class RenderCore;
class TextTexture;

enum NewsTickerBit : int32_t {
  kTickerFrameIn = 1,
  kTickerLoop = 2,
  kTickerFrameOut = 4,
  kTickerActive = 8,
  kTickerShowing = kTickerFrameIn | kTickerLoop | kTickerFrameOut,
};

class NewsTicker {
 public:
  static constexpr int32_t kTextUnits = 256;
  static constexpr int32_t kPieces = 4;
  static constexpr int32_t kPieceCharacters = 64;
  static constexpr float kGap = 320.0f;
  static constexpr int32_t kFadeFrames = 6;
  static constexpr int32_t kFadeStep = 42;
  static constexpr int32_t kMaxFileBytes = 512;

  // Whether the network service is online; tests give their own.
  using OnlineQuery = bool (*)();

  NewsTicker() = default;
  ~NewsTicker();
  NewsTicker(const NewsTicker&) = delete;
  NewsTicker& operator=(const NewsTicker&) = delete;

  // The frame package and its three animations, then the text.
  void Initialize(int32_t screenMode);
  void Finalize();
  // Nothing while one of the frame-in, loop and frame-out bits is set; otherwise the frame-in
  // begins (text transparent, animations rewound) and the text is loaded again.
  void Start();
  // The frame-out begins (the ranking scenes end the ticker this way).
  void End();
  // The newest downloaded ticker text below 512 bytes, else the current text, else the
  // built-in line.
  void LoadText();
  // Pieces rendered anew; a leading byte-order mark is dropped; null changes nothing.
  void SetText(const char16_t* text);
  void Update();
  void Draw(RenderCore& core, float screenWidth, float screenHeight);
  // Enabling resets the state bits, the fade and the animations.
  void SetEnabled(int32_t on);
  void ResetAnimations();

  void SetOnlineQuery(OnlineQuery query) { online_ = query; }
  // Pieces are measured without rendering when set (tests): each character this many pixels.
  void SetFixedCharacterWidth(float width) { fixedCharacterWidth_ = width; }

  float verticalOffset = 47.0f;
  float speed = 2.0f;
  float position = 0.0f;
  float totalWidth = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
  int32_t direction = 0;  // 0 to the left, 1 to the right
  int32_t enabled = 1;
  int32_t fadeCounter = 0;
  int32_t stateBits = 0;

  const char16_t* GetText() const { return text_; }
  int32_t PieceCount() const { return pieceCount_; }
  int32_t PieceLength(int32_t piece) const;
  float PieceWidth(int32_t piece) const;
  uint32_t Alpha() const { return colour >> 24; }
  // The frame animation of the state showing now (frame-in, loop or frame-out), or null.
  LayoutNode* CurrentNode() const;

 private:
  void ReleasePieces();
  bool MakePiece(int32_t piece);
  void Scroll();

  SpritePackage package_;
  LayoutNode* nodes_[3] = {};
  int32_t screenMode_ = 0;
  char16_t text_[kTextUnits + 1] = {};
  int32_t length_ = 0;
  TextTexture* pieces_[kPieces] = {};
  float widths_[kPieces] = {};
  float heights_[kPieces] = {};
  int32_t pieceCount_ = 0;
  OnlineQuery online_ = nullptr;
  float fixedCharacterWidth_ = 0.0f;
};

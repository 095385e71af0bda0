/*
 * Loads the three frame animations from the ticker sprite package and builds the ticker line from
 * downloaded content or a built-in text. Each frame it advances the frame animation, the fade and
 * the scroll. Update sets the active bit when the service comes online and restarts a frame-in or
 * loop that was interrupted. The showing bits then move from frame-in to loop after kFadeFrames
 * frames, and frame-out clears them. Draw repeats the pieces across the screen, each repeat after
 * a gap, starting one full loop width left of the scroll position.
 */
#include "arcade/overlay/NewsTicker.h"

#include <string>

#include "arcade/overlay/OverlayText.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/LayoutScreenScope.h"
#include "graphics/font/TextTexture.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "io/File.h"
#include "net/nesys/NesysAdapter.h"
#include "scene/GameContext.h"

namespace {

constexpr char kFrameFolder[] = "Game\\Ticker\\CMN";
constexpr char kFramePackage[] = "ticker_frame";
constexpr const char* kFrameNames[3] = {"terop_frame_in", "terop_frame_loop", "terop_frame_out"};
constexpr const char* kFrameNames640[3] = {"terop_frame_in_640", "terop_frame_loop_640",
                                           "terop_frame_out_640"};
constexpr char16_t kDefaultText[] =
    u"VORLAX 4 — battle on the network: register your card, climb the national rankings and "
    u"take part in this month's event battles!";

constexpr uint32_t kLinearFilter = 2;

bool AdapterOnline() { return NesysAdapter::Instance().GetState() == kNesysOnline; }

// Replaces only the top byte of an ARGB colour, with alpha masked to 0..255; the largest value
// used, 6 times 42 = 252, fits.
void SetAlpha(uint32_t* colour, int32_t alpha) {
  *colour = (*colour & 0x00FFFFFFu) | static_cast<uint32_t>(alpha & 0xFF) << 24;
}

}  // namespace

NewsTicker::~NewsTicker() { Finalize(); }

void NewsTicker::Initialize(int32_t screenMode) {
  Finalize();
  screenMode_ = screenMode;
  // When the package does not open, the nodes stay null, no frame is updated or drawn, and only
  // the text is shown.
  if (package_.Open(kFrameFolder, kFramePackage)) {
    const char* const* names = screenMode == kScreenMode640 ? kFrameNames640 : kFrameNames;
    for (int32_t i = 0; i < 3; ++i) {
      nodes_[i] = CreateLayoutNodeByName(package_.GetLayoutData(), names[i],
                                         package_.GetTextureList());
    }
  }
  LoadText();
}

void NewsTicker::Finalize() {
  ReleasePieces();
  for (LayoutNode*& node : nodes_) {
    if (node != nullptr) node->Release();
    node = nullptr;
  }
  package_.Release();
}

void NewsTicker::ReleasePieces() {
  for (int32_t i = 0; i < kPieces; ++i) {
    ReleaseOverlayText(&pieces_[i]);
    widths_[i] = heights_[i] = 0.0f;
  }
  pieceCount_ = 0;
}

void NewsTicker::ResetAnimations() {
  for (LayoutNode* node : nodes_) {
    if (node != nullptr) node->Reset();
  }
}

void NewsTicker::Start() {
  if ((stateBits & kTickerShowing) != 0) return;
  stateBits = (stateBits & ~kTickerShowing) | kTickerFrameIn;
  // Alpha starts at zero, and Update raises it by kFadeStep a frame.
  fadeCounter = 0;
  colour = 0x00FFFFFFu;
  ResetAnimations();
  LoadText();
}

void NewsTicker::End() {
  // Any showing bit is replaced, so End also cuts a frame-in or loop short; alpha starts full and
  // falls in Update.
  stateBits = (stateBits & ~kTickerShowing) | kTickerFrameOut;
  fadeCounter = 0;
  colour = 0xFFFFFFFFu;
}

void NewsTicker::SetEnabled(int32_t on) {
  enabled = on;
  // Disabling keeps the state bits; Update and Draw just return while enabled is 0.
  if (on == 0) return;
  stateBits = 0;
  fadeCounter = 0;
  ResetAnimations();
}

// A path from the service is read only when it lies inside the content folder (refused on
// stderr otherwise).
void NewsTicker::LoadText() {
  // The extra unit keeps the copy terminated even when kTextUnits units are read.
  char16_t loaded[kTextUnits + 1] = {};
  bool found = false;
  NesysAdapter& adapter = NesysAdapter::Instance();
  NesysContentEntry entry;
  entry.Clear();
  if (adapter.IsStarted() != 0 && adapter.GetDownloadList().GetNewest(kContentTicker, &entry) != 0) {
    const std::string host = ContentDownloadPath(entry.path);
    File file;
    // Files must be below kMaxFileBytes, so at most 255 UTF-16 units come in; the halving drops an
    // odd trailing byte.
    if (!host.empty() && file.LoadSync(host.c_str(), 0) != 0 && file.GetSize() > 0 &&
        file.GetSize() < kMaxFileBytes) {
      const int32_t units = file.GetSize() / 2;
      const auto* data = static_cast<const uint8_t*>(file.GetData());
      for (int32_t i = 0; i < units && i < kTextUnits; ++i) {
        // Units are little-endian: low byte first.
        loaded[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
      }
      found = true;
    }
  }
  if (found) {
    SetText(loaded);
  } else if (length_ == 0) {
    SetText(kDefaultText);
  } else {
    // The current text is copied out first because SetText clears text_ before it reads its
    // argument.
    char16_t current[kTextUnits + 1];
    for (int32_t i = 0; i <= length_; ++i) current[i] = text_[i];
    SetText(current);
  }
}

void NewsTicker::SetText(const char16_t* text) {
  if (text == nullptr) return;
  ReleasePieces();
  text_[0] = u'\0';
  length_ = 0;
  totalWidth = 0.0f;
  position = 0.0f;
  // A byte-order mark at the start of a file is skipped so it is not rendered.
  if (text[0] == u'\xFEFF') ++text;
  // An empty text leaves no pieces and no width, so Draw shows only the frame.
  if (text[0] == u'\0') return;
  while (length_ < kTextUnits && text[length_] != u'\0') {
    text_[length_] = text[length_];
    ++length_;
  }
  text_[length_] = u'\0';
  for (int32_t piece = 0; piece < kPieces; ++piece) {
    // A piece is made only when the text reaches its start: 130 characters give pieces of 64, 64
    // and 2, and exactly 128 still makes a third, empty piece.
    if (piece > 0 && length_ < kPieceCharacters * piece) break;
    if (!MakePiece(piece)) break;
    totalWidth += widths_[piece];
  }
  // The gap counts in the loop width, so each repeat of the line is preceded by kGap blank pixels.
  totalWidth += kGap;
  position = 0.0f;
}

int32_t NewsTicker::PieceLength(int32_t piece) const {
  const int32_t start = piece * kPieceCharacters;
  if (piece < 0 || piece >= pieceCount_ || start >= length_) return 0;
  const int32_t rest = length_ - start;
  return rest < kPieceCharacters ? rest : kPieceCharacters;
}

float NewsTicker::PieceWidth(int32_t piece) const {
  return piece >= 0 && piece < pieceCount_ ? widths_[piece] : 0.0f;
}

// An empty piece (a text of exactly 64k characters) is made with no texture and no width.
bool NewsTicker::MakePiece(int32_t piece) {
  // Counted before PieceLength is called, because it returns 0 for pieces at or beyond
  // pieceCount_.
  pieceCount_ = piece + 1;
  const int32_t length = PieceLength(piece);
  if (length == 0) return true;
  // The fixed width gives each piece a width from its character count and a height of
  // kOverlayTextPixels, with no texture.
  if (fixedCharacterWidth_ > 0.0f) {
    widths_[piece] = fixedCharacterWidth_ * static_cast<float>(length);
    heights_[piece] = static_cast<float>(kOverlayTextPixels);
    return true;
  }
  char16_t chunk[kPieceCharacters + 1];
  for (int32_t i = 0; i < length; ++i) chunk[i] = text_[piece * kPieceCharacters + i];
  chunk[length] = u'\0';
  pieces_[piece] = RenderOverlayText(chunk);
  if (pieces_[piece] == nullptr) {
    // A failed render drops this piece and makes SetText stop, keeping the earlier pieces and
    // their width.
    pieceCount_ = piece;
    return false;
  }
  OverlayTextSize(pieces_[piece], &widths_[piece], &heights_[piece]);
  return true;
}

void NewsTicker::Update() {
  if (enabled == 0) return;
  // Offline clears only the active bit; the showing bits stay, so the state is looked at again on
  // reconnecting.
  const bool online = online_ != nullptr ? online_() : AdapterOnline();
  if (!online) {
    stateBits &= ~kTickerActive;
    return;
  }
  if ((stateBits & kTickerActive) == 0) {
    stateBits |= kTickerActive;
    // Coming online during a frame-in or loop starts the frame-in over, with alpha from zero and
    // the text reloaded; a frame-out or an idle state is dropped.
    if ((stateBits & (kTickerFrameIn | kTickerLoop)) != 0) {
      stateBits &= ~kTickerShowing;
      Start();
    } else {
      stateBits &= ~kTickerShowing;
    }
  }
  if ((stateBits & kTickerShowing) == 0) return;
  // The frame of the 640 x 480 set is placed on the screen it is laid out for.
  if (LayoutNode* node = CurrentNode()) {
    const LayoutScreenScope screen(640.0f, 480.0f, screenMode_ == kScreenMode640);
    node->Update();
  }
  if ((stateBits & kTickerFrameIn) != 0) {
    SetAlpha(&colour, fadeCounter * kFadeStep);
    // Worked: alpha runs 0, 42, ... 210 over six frames, then the loop begins and keeps alpha 210.
    if (++fadeCounter == kFadeFrames) stateBits = (stateBits & ~kTickerShowing) | kTickerLoop;
  } else if ((stateBits & kTickerFrameOut) != 0) {
    // Frame-out runs alpha 252 down to 42 over six frames, then clears the showing bits.
    SetAlpha(&colour, (kFadeFrames - fadeCounter) * kFadeStep);
    if (++fadeCounter == kFadeFrames) stateBits &= ~kTickerShowing;
  }
  Scroll();
}

void NewsTicker::Scroll() {
  // Direction 0 moves the line left, any other value right.
  position += direction == 0 ? -speed : speed;
  // Once the line has moved a whole loop width it is put back to 0; since the line repeats, the
  // picture is the same.
  if (position < -totalWidth || position > totalWidth) position = 0.0f;
}

LayoutNode* NewsTicker::CurrentNode() const {
  if ((stateBits & kTickerFrameIn) != 0) return nodes_[0];
  if ((stateBits & kTickerLoop) != 0) return nodes_[1];
  if ((stateBits & kTickerFrameOut) != 0) return nodes_[2];
  return nullptr;
}

void NewsTicker::Draw(RenderCore& core, float screenWidth, float screenHeight) {
  if (enabled == 0 || (stateBits & kTickerActive) == 0 || (stateBits & kTickerShowing) == 0) {
    return;
  }
  if (LayoutNode* node = CurrentNode()) {
    const LayoutScreenScope screen(640.0f, 480.0f, screenMode_ == kScreenMode640);
    node->Draw(core);
  }
  if (pieceCount_ == 0) return;
  // The text blends over the frame with linear filtering whatever the frame's draw left set.
  RenderContext& context = core.GetCurrentContext();
  context.SetSamplerFilter(0, kLinearFilter, kLinearFilter, 0, 0);
  context.SetBlendState(kBlendAlpha);
  const float centre = screenHeight - verticalOffset;
  // Starting one loop width left of position means, for any position within the loop width, a copy
  // of the line covers the screen from its left edge.
  float x = position - totalWidth;
  int32_t i = 0;
  while (x <= screenWidth) {
    // Each repeat of the line begins with the gap.
    if (i == 0) x += kGap;
    // Pieces wholly left of the screen are skipped, and empty pieces have no texture to draw.
    if (pieces_[i] != nullptr && x + widths_[i] >= 0.0f) {
      DrawOverlayText(core, pieces_[i], x, centre - heights_[i] * 0.5f, colour);
    }
    x += widths_[i];
    // Wraps to piece 0, so the line repeats until it passes the right edge.
    i = (i + 1) % pieceCount_;
  }
}

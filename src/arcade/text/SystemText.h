#pragma once
// The cabinet's own text: a fixed 16 x 16-cell glyph texture (character code c in column c % 16,
// row c / 16; each glyph 12 pixels wide from 2 pixels into its cell) shipped with the program,
// drawn as one quad per character into the arcade system's command list. Also plain coloured
// rectangles and lines for the operator's screens.
#include <cstdint>

#include "core/Result.h"
#include "platform/video/Device.h"

class ArcadeDrawContext;

// Flags of DrawSystemText.
enum SystemTextFlag : int32_t {
  kTextFromLeft = 0x0,
  kTextFromRight = 0x1,    // x measured leftwards from the right edge
  kTextFromCentreX = 0x2,  // x from the screen centre
  kTextFromTop = 0x0,
  kTextFromBottom = 0x4,   // y measured upwards from the bottom edge
  kTextFromCentreY = 0x8,  // y from the screen centre
  kTextAlignRight = 0x10,  // the text ends at x
  kTextAlignCentre = 0x20, // the text is centred on x
  kTextAlignBottom = 0x100,
  kTextAlignMiddle = 0x200,
};

constexpr int32_t kSystemGlyphWidth = 12;
constexpr int32_t kSystemGlyphHeight = 16;

class SystemText {
 public:
  SystemText() = default;
  ~SystemText();
  SystemText(const SystemText&) = delete;
  SystemText& operator=(const SystemText&) = delete;

  // The glyph texture from the resource "AS_TEX_FONT" of type "AS_TEXTURE" on the device, and
  // the draw context all system text records into; this becomes the text DrawSystemText uses.
  // 0, or -1 when the device or the resource is missing (text then draws without a texture).
  Result Initialize(platform::Device* device, ArcadeDrawContext* context);
  void Release();

  // The position after the anchor and alignment bits for a text of `length` characters.
  static void ApplyAnchor(int32_t flags, int32_t width, int32_t height, int32_t length,
                          int32_t* x, int32_t* y);

  // Recorded at once while the draw context's frame is open; otherwise (the scenes render
  // before the arcade system opens its frame) the line is kept and drawn by DrawDeferred.
  void Draw(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb);
  // Draws and forgets the kept lines; the arcade system calls it once its frame is open.
  void DrawDeferred();
  int32_t DeferredCount() const { return deferredCount_; }
  ArcadeDrawContext* Context() const { return context_; }
  platform::ObjectId GlyphTexture() const { return glyphs_; }

  // The system text in use (null before Initialize).
  static SystemText* Active();

 private:
  platform::Device* device_ = nullptr;
  struct DeferredLine {
    int32_t flags, x, y;
    uint32_t argb;
    char text[128];
  };
  static constexpr int32_t kDeferredLines = 32;

  void Record(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb);

  ArcadeDrawContext* context_ = nullptr;
  platform::ObjectId glyphs_ = 0;
  DeferredLine deferred_[kDeferredLines] = {};
  int32_t deferredCount_ = 0;
};

// One line of system text; nothing for a null or empty text.
void DrawSystemText(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb);
// A line over a one-pixel dark outline: the text in black (of the same alpha) one pixel to
// either side, above and below, then the text. The cabinet writes its credit lines and prompts
// over whatever a scene shows; so outlined, white text reads on a white picture as on a black one.
void DrawOutlinedSystemText(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb);
// A filled rectangle (two triangles) and a line, in screen pixels.
void DrawSystemRect(float x, float y, float width, float height, uint32_t argb);
void DrawSystemLine(float x0, float y0, float x1, float y1, uint32_t argb);
// The size of the screen the system text is placed on.
int32_t SystemScreenWidth();
int32_t SystemScreenHeight();

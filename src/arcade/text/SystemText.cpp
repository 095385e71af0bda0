/*
 * Initialize loads the glyph texture, keeps the device and the draw context, and makes this object
 * the one the free functions reach through a file-level pointer; Release clears that pointer only
 * while it still points here. Draw either records a line at once or, while the context is closed,
 * copies it into a fixed list that DrawDeferred replays once the context opens. Record places each
 * character with ApplyAnchor and the glyph grid, then sends the quads in batches of 64. The
 * rectangle, line and screen-size helpers do nothing, or return 0, when there is no active object
 * or context.
 */
#include "arcade/text/SystemText.h"

#include <cstdio>
#include <cstring>

#include "arcade/text/ArcadeDrawContext.h"
#include "graphics/render/PackedBlendState.h"
#include "platform/image/TextureLoader.h"
#include "platform/system/ExecutableResource.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr float kGlyphTextureSize = 256.0f;
constexpr int32_t kGlyphCell = 16;
// Each glyph's 12 pixels start 2 pixels into its 16-pixel cell, so the cell's margin columns are
// never sampled.
constexpr int32_t kGlyphInset = 2;
// The device samples a pixel at its centre, which lies on whole screen coordinates: a quad with
// whole corners puts every pixel on the edge between two texels, and rounding then picks the
// row above or the column beside for some letters (stray marks from the neighbouring cell, the
// bottom row lost). Moved up and left by half a pixel, the quad covers the same pixels and each
// samples the middle of its own texel.
constexpr float kHalfPixel = 0.5f;
// Characters drawn per batch of triangles.
constexpr int32_t kBatchCharacters = 64;

SystemText* g_active = nullptr;

void Quad(ArcadeVertex* out, float left, float top, float right, float bottom, uint32_t color,
          float u0, float v0, float u1, float v1) {
  // Two triangles that share the top-left to bottom-right diagonal and are wound the same way.
  const ArcadeVertex tl = {left, top, 0.0f, color, u0, v0};
  const ArcadeVertex tr = {right, top, 0.0f, color, u1, v0};
  const ArcadeVertex br = {right, bottom, 0.0f, color, u1, v1};
  const ArcadeVertex bl = {left, bottom, 0.0f, color, u0, v1};
  out[0] = tl;
  out[1] = tr;
  out[2] = br;
  out[3] = tl;
  out[4] = br;
  out[5] = bl;
}

}  // namespace

SystemText::~SystemText() { Release(); }

SystemText* SystemText::Active() { return g_active; }

Result SystemText::Initialize(platform::Device* device, ArcadeDrawContext* context) {
  Release();
  device_ = device;
  context_ = context;
  // The pointer is set before the checks, so this object stays active even when the load fails.
  g_active = this;
  uint32_t size = 0;
  const void* data = platform::LockResource("AS_TEX_FONT", "AS_TEXTURE", &size);
  if (device == nullptr || data == nullptr) return -1;
  if (platform::CreateTextureFromFileInMemoryEx(
          device, data, size, platform::kD3dxDefault, platform::kD3dxDefault, 1, 0,
          platform::kFmtUnknown, platform::kPoolManaged, platform::kD3dxDefault,
          platform::kD3dxDefault, 0, &glyphs_) < 0) {
    glyphs_ = 0;
    return -1;
  }
  return kOk;
}

void SystemText::Release() {
  if (glyphs_ != 0 && device_ != nullptr) device_->ReleaseObject(glyphs_);
  glyphs_ = 0;
  device_ = nullptr;
  context_ = nullptr;
  if (g_active == this) g_active = nullptr;
}

void SystemText::ApplyAnchor(int32_t flags, int32_t width, int32_t height, int32_t length,
                             int32_t* x, int32_t* y) {
  // The low two bits choose where x is measured from. With a width of 640 and x 20, value 1 (the
  // right edge) gives 620 and value 2 (the centre) gives 340; values 0 and 3 keep x as it is.
  switch (flags & 0x3) {
    case 1: *x = width - *x; break;
    case 2: *x = width / 2 + *x; break;
    default: break;
  }
  // Bits 2-3 do the same for y against the height.
  switch (flags >> 2 & 0x3) {
    case 1: *y = height - *y; break;
    case 2: *y = height / 2 + *y; break;
    default: break;
  }
  // Alignment uses the fixed 12-pixel advance, so a 10-character text centred on 320 starts at 320
  // - 60 = 260. When both bits are set, right beats centre and bottom beats middle.
  const int32_t textWidth = length * kSystemGlyphWidth;
  if ((flags & kTextAlignRight) != 0) {
    *x -= textWidth;
  } else if ((flags & kTextAlignCentre) != 0) {
    *x -= textWidth / 2;
  }
  if ((flags & kTextAlignBottom) != 0) {
    *y -= kSystemGlyphHeight;
  } else if ((flags & kTextAlignMiddle) != 0) {
    *y -= kSystemGlyphHeight / 2;
  }
}

void SystemText::Draw(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb) {
  // Null and empty texts are dropped before either path, so neither the list nor the draw context
  // sees them.
  if (text == nullptr || text[0] == '\0' || context_ == nullptr) return;
  if (context_->IsOpen()) {
    Record(flags, x, y, text, argb);
    return;
  }
  // Lines beyond the kept number are dropped.
  if (deferredCount_ >= kDeferredLines) return;
  DeferredLine& line = deferred_[deferredCount_++];
  line.flags = flags;
  line.x = x;
  line.y = y;
  line.argb = argb;
  // The text is copied into the line, so the caller's buffer need not outlive the call; snprintf
  // cuts it to 127 characters.
  std::snprintf(line.text, sizeof line.text, "%s", text);
}

void SystemText::DrawDeferred() {
  const int32_t count = deferredCount_;
  // The count is cleared before the open check, so lines kept while the context is still closed
  // are thrown away instead of carried to a later call.
  deferredCount_ = 0;
  if (context_ == nullptr || !context_->IsOpen()) return;
  for (int32_t i = 0; i < count; ++i) {
    const DeferredLine& line = deferred_[i];
    Record(line.flags, line.x, line.y, line.text, line.argb);
  }
}

void SystemText::Record(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb) {
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  ApplyAnchor(flags, context_->Width(), context_->Height(), length, &x, &y);
  ArcadeVertex batch[kBatchCharacters * 6];
  int32_t count = 0;
  for (int32_t k = 0; k < length; ++k) {
    // The byte is read as unsigned, so codes 128-255 land in rows 8-15 instead of going negative.
    const uint32_t code = static_cast<unsigned char>(text[k]);
    // For 'A' (65) the glyph is in column 1, row 4, so u = (16 + 2) / 256 and v = 64 / 256; the
    // quad then spans 12 x 16 texels from there.
    const float u = static_cast<float>((code % 16) * kGlyphCell + kGlyphInset) / kGlyphTextureSize;
    const float v = static_cast<float>((code / 16) * kGlyphCell) / kGlyphTextureSize;
    const float left = static_cast<float>(x + kSystemGlyphWidth * k) - kHalfPixel;
    const float top = static_cast<float>(y) - kHalfPixel;
    Quad(&batch[count * 6], left, top, left + kSystemGlyphWidth, top + kSystemGlyphHeight, argb, u,
         v, u + kSystemGlyphWidth / kGlyphTextureSize, v + kSystemGlyphHeight / kGlyphTextureSize);
    // A full batch of 64 quads (384 vertices) is sent and the array is reused, so a text of any
    // length fits the stack array.
    if (++count == kBatchCharacters) {
      context_->DrawTexturedTriangles(glyphs_, kBlendAlpha, platform::kTexFilterPoint, batch,
                                      count * 6);
      count = 0;
    }
  }
  // Sends the last, partial batch.
  if (count > 0) {
    context_->DrawTexturedTriangles(glyphs_, kBlendAlpha, platform::kTexFilterPoint, batch,
                                    count * 6);
  }
}

void DrawSystemText(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb) {
  if (g_active != nullptr) g_active->Draw(flags, x, y, text, argb);
}

void DrawOutlinedSystemText(int32_t flags, int32_t x, int32_t y, const char* text, uint32_t argb) {
  if (text == nullptr || text[0] == 0) return;
  constexpr int32_t kOffsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  // The four outline copies keep only argb's alpha byte, which gives black at the same opacity;
  // they are drawn first so the text itself lands on top.
  for (const auto& offset : kOffsets) DrawSystemText(flags, x + offset[0], y + offset[1], text, argb & 0xFF000000u);
  DrawSystemText(flags, x, y, text, argb);
}

void DrawSystemRect(float x, float y, float width, float height, uint32_t argb) {
  if (g_active == nullptr || g_active->Context() == nullptr) return;
  const ArcadeColorVertex tl = {x, y, 0.0f, argb};
  const ArcadeColorVertex tr = {x + width, y, 0.0f, argb};
  const ArcadeColorVertex br = {x + width, y + height, 0.0f, argb};
  const ArcadeColorVertex bl = {x, y + height, 0.0f, argb};
  const ArcadeColorVertex vertices[6] = {tl, tr, br, tl, br, bl};
  g_active->Context()->DrawColorTriangles(vertices, 6);
}

void DrawSystemLine(float x0, float y0, float x1, float y1, uint32_t argb) {
  if (g_active == nullptr || g_active->Context() == nullptr) return;
  const ArcadeColorVertex vertices[2] = {{x0, y0, 0.0f, argb}, {x1, y1, 0.0f, argb}};
  g_active->Context()->DrawColorLines(vertices, 2);
}

int32_t SystemScreenWidth() {
  // Without an active object or context the size reads as 0.
  return g_active != nullptr && g_active->Context() != nullptr ? g_active->Context()->Width() : 0;
}

int32_t SystemScreenHeight() {
  return g_active != nullptr && g_active->Context() != nullptr ? g_active->Context()->Height()
                                                               : 0;
}

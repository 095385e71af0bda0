/*
 * Wraps the font library singleton. Texts are rendered at kOverlayTextPixels and measured; they
 * are released back to the library, or deleted when it is gone. Each is drawn as one textured
 * rectangle of its own pixel size, tinted with a single colour.
 */
#include "arcade/overlay/OverlayText.h"

#include "graphics/2d/Draw2D.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"
#include "graphics/resource/TextureList.h"

TextTexture* RenderOverlayText(const char16_t* text) {
  FontLibrary* fonts = FontLibrary::Instance();
  if (fonts == nullptr || text == nullptr) return nullptr;
  FontStyle* style = fonts->GetStyle();
  // The shared style's size is put back afterwards, so later users of the font library keep their
  // own size.
  const int32_t savedSize = style->size;
  style->size = kOverlayTextPixels;
  TextTexture* made = nullptr;
  // Any result other than kOk yields null.
  if (fonts->RenderText(text, &made) != kOk) made = nullptr;
  style->size = savedSize;
  return made;
}

void ReleaseOverlayText(TextTexture** text) {
  if (text == nullptr || *text == nullptr) return;
  FontLibrary* fonts = FontLibrary::Instance();
  if (fonts != nullptr) {
    fonts->ReleaseText(text);
  } else {
    delete *text;
  }
  *text = nullptr;
}

void OverlayTextSize(const TextTexture* text, float* width, float* height) {
  *width = *height = 0.0f;
  if (text == nullptr) return;
  uint32_t w = 0, h = 0;
  text->GetSize(&w, &h);
  *width = static_cast<float>(w);
  *height = static_cast<float>(h);
}

void DrawOverlayText(RenderCore& core, const TextTexture* text, float left, float top,
                     uint32_t argb) {
  if (text == nullptr || text->GetTexture() == nullptr) return;
  float width = 0.0f, height = 0.0f;
  OverlayTextSize(text, &width, &height);
  // The texture is bound to stage 0 before the rectangle is drawn, and its whole area (0 to 1) is
  // mapped onto it.
  text->GetTexture()->BindEntry(0, core, 0);
  Draw2DColorTexturedRect(core, Rect2D{left, top, left + width, top + height},
                          TexRect2D{0.0f, 0.0f, 1.0f, 1.0f}, CornerColors{argb, argb, argb, argb});
}

void DrawOverlayBox(RenderCore& core, float left, float top, float right, float bottom) {
  // Worked: a text at (170, 400) that is 300 by 20 gets a box from (164, 394) to (478, 428).
  Draw2DRect(core, Rect2D{left - 6.0f, top - 6.0f, right + 8.0f, bottom + 8.0f});
}

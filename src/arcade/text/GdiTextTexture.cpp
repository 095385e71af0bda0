/*
 * Shares one font and one device among all text textures through file-level state, so CreateFont
 * must run before any Create, and ReleaseFont clears both. Create renders a line into a fresh
 * managed texture and records the line's measured rectangle. Draw turns that rectangle into a quad
 * placed from the active system text's screen centre, and Release deletes the object, whose
 * destructor hands the texture back while the device is still set.
 */
#include "arcade/text/GdiTextTexture.h"

#include <new>

#include "arcade/text/ArcadeDrawContext.h"
#include "arcade/text/SystemText.h"
#include "graphics/render/PackedBlendState.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr int32_t kFontPixels = 16;

platform::GdiFont g_font;
platform::Device* g_device = nullptr;

}  // namespace

bool GdiTextTexture::CreateFont(platform::Device* device) {
  g_device = device;
  return g_font.Create(kFontPixels, true);
}

void GdiTextTexture::ReleaseFont() {
  g_font.Release();
  g_device = nullptr;
}

GdiTextTexture::~GdiTextTexture() {
  if (texture_ != 0 && g_device != nullptr) g_device->ReleaseObject(texture_);
}

GdiTextTexture* GdiTextTexture::Create(const char* text) {
  if (g_device == nullptr) return nullptr;
  GdiTextTexture* made = new (std::nothrow) GdiTextTexture;
  if (made == nullptr) return nullptr;
  // On failure texture_ is zeroed before the delete, so the destructor does not release an object
  // the device never made.
  if (g_device->CreateTexture(kWidth, kHeight, 1, 0, platform::kFmtA8R8G8B8,
                              platform::kPoolManaged, &made->texture_) < 0) {
    made->texture_ = 0;
    delete made;
    return nullptr;
  }
  platform::LockedRect locked = {0, nullptr};
  // A failed lock, or one that gives no pixels, deletes the object; texture_ is non-zero here, so
  // the destructor releases the texture.
  if (g_device->LockRect(made->texture_, 0, &locked, 0) < 0 || locked.bits == nullptr) {
    delete made;
    return nullptr;
  }
  made->rect_ = g_font.Measure(text);
  // The pitch is in bytes, and dividing by 4 gives the row length in 32-bit pixels: for example, a
  // pitch of 2048 gives 512.
  g_font.Draw(text, static_cast<uint32_t*>(locked.bits), locked.pitch / 4, kWidth, kHeight);
  g_device->UnlockRect(made->texture_, 0);
  return made;
}

void GdiTextTexture::Release(GdiTextTexture** text) {
  if (text == nullptr) return;
  delete *text;
  *text = nullptr;
}

void GdiTextTexture::Draw(int32_t x, int32_t y, const GdiTextTexture* text, uint32_t argb) {
  SystemText* system = SystemText::Active();
  if (text == nullptr || system == nullptr || system->Context() == nullptr) return;
  ArcadeDrawContext& context = *system->Context();
  const float left = static_cast<float>(context.Width() / 2 + x);
  const float top = static_cast<float>(y);
  const float right = left + static_cast<float>(text->rect_.right - text->rect_.left);
  const float bottom = top + static_cast<float>(text->rect_.bottom - text->rect_.top);
  // Texture coordinates run from 0 to the measured right and bottom edges plus half a texel, so
  // only the drawn part of the 512 x 32 texture is sampled: a rectangle ending at x 100 gives u =
  // 100.5 / 512.
  const float u = (static_cast<float>(text->rect_.right) + 0.5f) / kWidth;
  const float v = (static_cast<float>(text->rect_.bottom) + 0.5f) / kHeight;
  const ArcadeVertex vertices[6] = {
      {left, top, 0.0f, argb, 0.0f, 0.0f},  {right, top, 0.0f, argb, u, 0.0f},
      {right, bottom, 0.0f, argb, u, v},    {left, top, 0.0f, argb, 0.0f, 0.0f},
      {right, bottom, 0.0f, argb, u, v},    {left, bottom, 0.0f, argb, 0.0f, v},
  };
  // With additive blending the black background adds nothing to the scene, so only the letters
  // show, tinted by argb.
  context.DrawTexturedTriangles(text->texture_, kBlendAdditive, platform::kTexFilterPoint,
                                vertices, 6);
}

#pragma once
// Helpers the overlay's displays share: texts rendered once into textures through the font
// library, and the drawing of such a texture or a dark box in the current 2D screen.
#include <cstdint>

class RenderCore;
class TextTexture;

// Pixel size of every overlay text.
constexpr int32_t kOverlayTextPixels = 20;
// Colour of the boxes behind the card notice and the message line.
constexpr uint32_t kOverlayBoxColour = 0x80000000u;

// The text rendered at the overlay's size, or null without a font library or on failure.
TextTexture* RenderOverlayText(const char16_t* text);
void ReleaseOverlayText(TextTexture** text);
// Width and height in pixels (0 for null).
void OverlayTextSize(const TextTexture* text, float* width, float* height);
// The texture at (left, top) in its own size, tinted with the colour.
void DrawOverlayText(RenderCore& core, const TextTexture* text, float left, float top,
                     uint32_t argb);
// The box behind a line of text: 6 pixels larger on the left and top, 8 on the right and bottom.
void DrawOverlayBox(RenderCore& core, float left, float top, float right, float bottom);

#pragma once
// Screen-space rectangles, coloured or textured: each recorder binds its program and vertex
// declaration, uploads the 2D projection into vertex registers 0-3, writes four vertices into an
// inline data block and records a two-triangle fan drawn from user memory. Two fixed 2D screen
// layouts (1280 x 720 and 640 x 480) let screens designed for one resolution draw on the other.
#include <cstdint>

class RenderCore;
struct Texture;

struct Rect2D {
  float left, top, right, bottom;  // screen pixels
};

struct TexRect2D {
  float uLeft, vTop, uRight, vBottom;
};

// Corner colours 0xAARRGGBB: top-left, top-right, bottom-right, bottom-left.
struct CornerColors {
  uint32_t topLeft, topRight, bottomRight, bottomLeft;
};

// 2D vertex formats (Bind2DVertexDeclaration) and their declarations.
enum Vertex2DFormat : uint32_t {
  kVertex2DPosition = 0,      // declaration 0
  kVertex2DColor = 1,         // declaration 1, stride 16
  kVertex2DTextured = 2,      // declaration 2, stride 20
  kVertex2DColorTextured = 3, // declaration 4, stride 24
};

// Programs of the built-in library lines that 2D drawing binds.
constexpr int32_t kProgramVertexColor = 10;
constexpr int32_t kProgramSampler0 = 15;
constexpr int32_t kProgramDecalColor = 35;

constexpr uint32_t kDefault2DColor = 0x80000000u;

// Screen layouts: 0 is 1280 x 720, 1 is 640 x 480.
constexpr int32_t kScreenLayoutWide = 0;
constexpr int32_t kScreenLayoutStandard = 1;

struct ScreenSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// DrawScreenImage flags.
constexpr uint32_t kImageCentred = 0x2;
constexpr uint32_t kImageUnscaled = 0x10;
constexpr uint32_t kImageScaleByWidth = 0x40;
constexpr uint32_t kImageScaleByHeight = 0x80;
constexpr uint32_t kImageFractionalPosition = 0x200;

void Upload2DProjection(RenderCore& core);
void Bind2DVertexDeclaration(uint32_t format, RenderCore& core);
void Draw2DRect(RenderCore& core, const Rect2D& rect);
void Draw2DColorRect(RenderCore& core, const Rect2D& rect, const CornerColors& colors);
// The texture must already be bound to stage 0.
void Draw2DTexturedRect(RenderCore& core, const Rect2D& rect, const TexRect2D& uv);
void Draw2DColorTexturedRect(RenderCore& core, const Rect2D& rect, const TexRect2D& uv,
                             const CornerColors& colors);
// The quad alone: inline vertices and the fan, nothing bound; nothing without a list.
void Emit2DColorQuad(RenderCore& core, const Rect2D& rect, const CornerColors& colors);
void Emit2DTexturedQuad(RenderCore& core, const Rect2D& rect, const TexRect2D& uv);
void Emit2DColorTexturedQuad(RenderCore& core, const Rect2D& rect, const TexRect2D& uv,
                             const CornerColors& colors);
// Over the whole 2D screen (the size last given to GlobalShaderParams::SetScreenSize).
void DrawFullScreenColorRect(RenderCore& core, const CornerColors& colors);
void EmitFullScreenTexturedQuad(RenderCore& core, const TexRect2D& uv);

// Saves the 2D screen size in *saved, sets the layout's size and uploads the projection; false
// (nothing changed) for a layout other than 0 or 1 or without a core.
bool SetScreenLayout(int32_t layout, ScreenSize* saved, RenderCore* core);
// Sets a saved size (both sides non-zero) back and uploads the projection, then clears it.
void RestoreScreenLayout(ScreenSize* saved, RenderCore& core);
// Draws a texture entry's image (its stored size, the texture bound by the caller) designed for a
// layout, at (x, y), as a textured rectangle with texture rectangle (0, 0, 1, 1); layouts above
// 1 and a null entry draw nothing.
void DrawScreenImage(const Texture* entry, int32_t layout, RenderCore& core, float x, float y,
                     uint32_t flags);

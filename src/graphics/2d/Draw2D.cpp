/*
 * Records screen-space quads into the current context's command list. Each Draw2D*Rect first binds
 * a shader program and vertex declaration and uploads the 2D projection, then its Emit2D* partner
 * fills four vertices in fan order. Those vertices are copied into an inline block of the list and
 * drawn from there as a two-triangle fan. SetScreenLayout and RestoreScreenLayout swap the 2D
 * screen size that the projection and FullScreen read, and must be called as a pair around the
 * drawing. DrawScreenImage scales an image made for one layout to the current 2D screen size.
 */
#include "graphics/2d/Draw2D.h"

#include <cstring>

#include "graphics/render/RenderCore.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/resource/Texture.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RenderStates.h"

namespace {

// Four fan vertices make two triangles: (0, 1, 2) and (0, 2, 3).
constexpr uint32_t kQuadPrimitives = 2;
// Indexed by layout: 0 is 1280 x 720, 1 is 640 x 480. Every caller checks the layout is 0 or 1
// before indexing.
constexpr uint32_t kLayoutWidths[] = {1280, 640};
constexpr uint32_t kLayoutHeights[] = {720, 480};
// Vertex2DFormat to vertex declaration. Format 3 maps to declaration 4, not 3.
constexpr int32_t kDeclarationOf2DFormat[] = {0, 1, 2, 4};

// The three vertex structs must keep the strides the declarations expect (16, 20 and 24 bytes).
// The static_asserts hold that, and sizeof(Vertex) is passed as the draw stride.
struct ColorVertex {
  float x, y, z;
  uint32_t color;
};
static_assert(sizeof(ColorVertex) == 16);

struct TexturedVertex {
  float x, y, z, u, v;
};
static_assert(sizeof(TexturedVertex) == 20);

struct ColorTexturedVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(ColorTexturedVertex) == 24);

// Corner i of a quad in fan order: top-left, top-right, bottom-right, bottom-left.
void Corner(const Rect2D& rect, int i, float* x, float* y) {
  *x = (i == 1 || i == 2) ? rect.right : rect.left;
  *y = i >= 2 ? rect.bottom : rect.top;
}

// Same fan order as Corner, so each texture corner lands on its screen corner.
void CornerUv(const TexRect2D& uv, int i, float* u, float* v) {
  *u = (i == 1 || i == 2) ? uv.uRight : uv.uLeft;
  *v = i >= 2 ? uv.vBottom : uv.vTop;
}

// Fan order, matching Corner: top-left, top-right, bottom-right, bottom-left.
uint32_t CornerColor(const CornerColors& colors, int i) {
  const uint32_t all[4] = {colors.topLeft, colors.topRight, colors.bottomRight, colors.bottomLeft};
  return all[i];
}

// The vertices go into an inline block of the list and are drawn from there.
template <typename Vertex>
void EmitQuad(RenderCore& core, const Vertex (&vertices)[4]) {
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  // When the list has no room, the block is null and the quad is dropped without an error.
  // Whatever Prepare2DDraw bound stays bound.
  void* block = writer.AllocInlineData(16, sizeof vertices);
  if (block == nullptr) return;
  std::memcpy(block, vertices, sizeof vertices);
  writer.DrawPrimitiveUP(platform::kPrimTriangleFan, kQuadPrimitives, sizeof(Vertex), block);
}

void Prepare2DDraw(RenderCore& core, int32_t program, int32_t declaration) {
  core.shaderParams.UploadProjScale();
  // A program index the library does not hold is skipped, so whichever program was bound before
  // stays bound.
  if (const ShaderProgram* bound = ShaderLibrary::Instance().At(program)) bound->Bind(core);
  VertexDeclarationTable::Instance().Bind(declaration, core);
  Upload2DProjection(core);
}

Rect2D FullScreen(const RenderCore& core) {
  return Rect2D{0.0f, 0.0f, static_cast<float>(core.shaderParams.screenWidth),
                static_cast<float>(core.shaderParams.screenHeight)};
}

}  // namespace

void Upload2DProjection(RenderCore& core) {
  // The rows of the screen projection are what c0-c3 must read.
  core.GetCurrentContext().Writer().SetVertexShaderConstantF(
      0, &core.shaderParams.screenProjection.m[0][0], 4);
}

void Bind2DVertexDeclaration(uint32_t format, RenderCore& core) {
  // Formats above 3 are ignored, which keeps the index inside kDeclarationOf2DFormat.
  if (format > kVertex2DColorTextured) return;
  VertexDeclarationTable::Instance().Bind(kDeclarationOf2DFormat[format], core);
}

void Draw2DRect(RenderCore& core, const Rect2D& rect) {
  // All four corners take kDefault2DColor.
  const CornerColors colors{kDefault2DColor, kDefault2DColor, kDefault2DColor, kDefault2DColor};
  Draw2DColorRect(core, rect, colors);
}

void Draw2DColorRect(RenderCore& core, const Rect2D& rect, const CornerColors& colors) {
  Prepare2DDraw(core, kProgramVertexColor, kDeclarationOf2DFormat[kVertex2DColor]);
  Emit2DColorQuad(core, rect, colors);
}

void Draw2DTexturedRect(RenderCore& core, const Rect2D& rect, const TexRect2D& uv) {
  Prepare2DDraw(core, kProgramSampler0, kDeclarationOf2DFormat[kVertex2DTextured]);
  Emit2DTexturedQuad(core, rect, uv);
}

void Draw2DColorTexturedRect(RenderCore& core, const Rect2D& rect, const TexRect2D& uv,
                             const CornerColors& colors) {
  Prepare2DDraw(core, kProgramDecalColor, kDeclarationOf2DFormat[kVertex2DColorTextured]);
  Emit2DColorTexturedQuad(core, rect, uv, colors);
}

void Emit2DColorQuad(RenderCore& core, const Rect2D& rect, const CornerColors& colors) {
  ColorVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    // Example: rect {10, 20, 110, 70} gives corners (10,20), (110,20), (110,70), (10,70).
    Corner(rect, i, &vertices[i].x, &vertices[i].y);
    vertices[i].z = 0.0f;
    vertices[i].color = CornerColor(colors, i);
  }
  EmitQuad(core, vertices);
}

void Emit2DTexturedQuad(RenderCore& core, const Rect2D& rect, const TexRect2D& uv) {
  TexturedVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    Corner(rect, i, &vertices[i].x, &vertices[i].y);
    vertices[i].z = 0.0f;
    CornerUv(uv, i, &vertices[i].u, &vertices[i].v);
  }
  EmitQuad(core, vertices);
}

void Emit2DColorTexturedQuad(RenderCore& core, const Rect2D& rect, const TexRect2D& uv,
                             const CornerColors& colors) {
  ColorTexturedVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    Corner(rect, i, &vertices[i].x, &vertices[i].y);
    vertices[i].z = 0.0f;
    vertices[i].color = CornerColor(colors, i);
    CornerUv(uv, i, &vertices[i].u, &vertices[i].v);
  }
  EmitQuad(core, vertices);
}

void DrawFullScreenColorRect(RenderCore& core, const CornerColors& colors) {
  Draw2DColorRect(core, FullScreen(core), colors);
}

void EmitFullScreenTexturedQuad(RenderCore& core, const TexRect2D& uv) {
  Emit2DTexturedQuad(core, FullScreen(core), uv);
}

bool SetScreenLayout(int32_t layout, ScreenSize* saved, RenderCore* core) {
  if (layout < 0 || layout > 1 || core == nullptr) return false;
  GlobalShaderParams& params = core->shaderParams;
  // The old size is saved before it is overwritten, so RestoreScreenLayout can put it back.
  if (saved != nullptr) *saved = ScreenSize{params.screenWidth, params.screenHeight};
  params.SetScreenSize(kLayoutWidths[layout], kLayoutHeights[layout]);
  // The projection is uploaded at once so the quads that follow use the new size.
  Upload2DProjection(*core);
  return true;
}

void RestoreScreenLayout(ScreenSize* saved, RenderCore& core) {
  if (saved == nullptr) return;
  // A zero side means nothing was saved, or it was already restored. The size is then left alone,
  // but *saved is still cleared, so a second restore does nothing.
  if (saved->width != 0 && saved->height != 0) {
    core.shaderParams.SetScreenSize(saved->width, saved->height);
    Upload2DProjection(core);
  }
  *saved = ScreenSize{};
}

void DrawScreenImage(const Texture* entry, int32_t layout, RenderCore& core, float x, float y,
                     uint32_t flags) {
  if (entry == nullptr || layout < 0 || layout > 1) return;
  const float screenWidth = static_cast<float>(core.shaderParams.screenWidth);
  const float screenHeight = static_cast<float>(core.shaderParams.screenHeight);
  // Example: a 1920 x 1080 screen with layout 0 gives scaleX = scaleY = 1.5. With layout 1 on a
  // 1280 x 720 screen, scaleX = 2 and scaleY = 1.5.
  const float scaleX = screenWidth / static_cast<float>(kLayoutWidths[layout]);
  const float scaleY = screenHeight / static_cast<float>(kLayoutHeights[layout]);
  float width = static_cast<float>(entry->storedWidth);
  float height = static_cast<float>(entry->storedHeight);
  // kImageUnscaled overrides both scale flags. When both scale flags are set, width wins. With
  // neither set, the sides stretch separately: a 200 x 100 image with scale 2 / 1.5 becomes 400 x
  // 150, or 400 x 200 with kImageScaleByWidth.
  if ((flags & kImageUnscaled) == 0) {
    if ((flags & kImageScaleByWidth) != 0) {
      width *= scaleX;
      height *= scaleX;
    } else if ((flags & kImageScaleByHeight) != 0) {
      width *= scaleY;
      height *= scaleY;
    } else {
      width *= scaleX;
      height *= scaleY;
    }
  }
  // A fractional position is a share of the screen: x = 0.5 on a 1920-wide screen gives 960.
  if ((flags & kImageFractionalPosition) != 0) {
    x *= screenWidth;
    y *= screenHeight;
  }
  // Centring runs after the fractional conversion and the scaling. A 300-wide image at x = 960
  // starts at 810.
  if ((flags & kImageCentred) != 0) {
    x -= width * 0.5f;
    y -= height * 0.5f;
  }
  Draw2DTexturedRect(core, Rect2D{x, y, x + width, y + height}, TexRect2D{0.0f, 0.0f, 1.0f, 1.0f});
}

/*
 * Draws the lens-flare sprites. Render checks that the light position lies inside the camera
 * frustum, projects it to normalised device coordinates, and then places one textured quad per
 * shown element along the line from the light through the screen centre. Each quad's size comes
 * from its texture size and the screen aspect. Each sprite is recorded with depth, cull and blend
 * states set before its draw and restored after it. Textures come from a TextureList that
 * SetTextures replaces and the destructor frees.
 */
#include "graphics/post/LensFlare.h"

#include <cstring>

#include "graphics/render/RenderCore.h"
#include "graphics/render/SphereCulling.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "graphics/view/Camera.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr int32_t kTexturedColouredProgram = 35;
constexpr int32_t kDeclPositionTexColour = 3;

struct FlareVertex {
  float x, y, z;
  float u, v;
  uint32_t color;
};

}  // namespace

LensFlare::LensFlare() { ResetElements(); }

// The object must come from new.
void LensFlare::Delete() { delete this; }

LensFlare::~LensFlare() { ReleaseTextures(); }

void LensFlare::ResetElements() {
  for (int32_t i = 0; i < kElementCount; ++i) elements[i] = LensFlareElement{i, 0, 1.0f, 0.0f, 1.0f};
}

void LensFlare::ReleaseTextures() {
  delete textures_;
  textures_ = nullptr;
}

// The old list is freed first. If creation fails, textures_ stays null and Render draws nothing.
// The load result is returned even on failure, while the list is kept and element textures are
// still brought into range.
Result LensFlare::SetTextures(const void* pack, uint32_t size) {
  ReleaseTextures();
  textures_ = TextureList::Create();
  if (textures_ == nullptr) return kErrOutOfMemory;
  const Result result = textures_->LoadPack(pack, size, 0);
  const int32_t count = textures_->Count();
  for (LensFlareElement& element : elements) {
    if (element.texture >= count || element.texture < 0) element.texture = 0;
  }
  return result;
}

int32_t LensFlare::GetTextureCount() const { return textures_ != nullptr ? textures_->Count() : 0; }

void LensFlare::Render(RenderCore& core, Camera& camera) {
  if (enabled == 0 || textures_ == nullptr) return;
  // Recomputes the frustum size only when the camera marks it dirty, then clears the mark.
  if ((camera.dirty & kCameraFrustumDirty) != 0) {
    camera.UpdateFrustumSize();
    camera.dirty &= ~kCameraFrustumDirty;
  }
  GlobalShaderParams& params = core.shaderParams;
  // A zero-radius sphere makes this a point test. With an identity world matrix, only the view
  // matrix places the light.
  const CullSphere point = {lightPosition.x, lightPosition.y, lightPosition.z, 0, {}, 0, {}, 0};
  Mat44 identity;
  Mat44Identity(identity);
  Vec4 centre;
  if (TestSphereInFrustum(identity, params.view, centre, camera.frustum, point) != kSphereInside) {
    return;
  }
  Vec4 light{lightPosition.x, lightPosition.y, lightPosition.z, 1};
  Vec4Transform(light, light, params.view);
  Vec4Transform(light, light, params.projection);
  // Skips the division by zero for a light at w = 0.
  if (light.w == 0.0f) return;
  const float lx = light.x / light.w;
  const float ly = light.y / light.w;
  const ShaderProgram* program = ShaderLibrary::Instance().At(kTexturedColouredProgram);
  if (program == nullptr) return;
  program->Bind(core);
  RenderContext& context = core.GetCurrentContext();
  RenderCommandWriter& writer = context.Writer();
  // A zero screen size is treated as 1 to keep the aspect term finite.
  const float screenW = static_cast<float>(params.screenWidth == 0 ? 1 : params.screenWidth);
  const float screenH = static_cast<float>(params.screenHeight == 0 ? 1 : params.screenHeight);
  // Clamps drawCount to 16; a negative count draws nothing.
  const int32_t count = drawCount < kElementCount ? drawCount : kElementCount;
  for (int32_t i = 0; i < count; ++i) {
    const LensFlareElement& e = elements[i];
    if (e.hidden != 0) continue;
    const Texture* texture = textures_->At(e.texture);
    const float tw = texture != nullptr ? static_cast<float>(texture->width) : 0.0f;
    const float th = texture != nullptr ? static_cast<float>(texture->height) : 0.0f;
    // Position 0 puts the sprite on the light, 1 at the centre (0,0), and 2 at (-lx,-ly). Example:
    // lx 0.5 at position 2 gives cx = -0.5.
    const float cx = (1.0f - e.position) * lx;
    const float cy = (1.0f - e.position) * ly;
    // w and h are half-extents in device units. Example: scale 1 and a 256-pixel texture give w =
    // 0.2; on a 1280x720 screen, h = 256 × 1 / 720 ≈ 0.356.
    const float w = e.scale * tw / 1280.0f;
    const float h = e.scale * th * (screenW / 1280.0f) / screenH;
    context.SetDepthState(0, 0);
    context.SetCullMode(platform::kCullNone);
    context.SetBlendState(kBlendAdditive);
    // Identity rows in constants 0–3 let the vertices pass through in device coordinates as
    // written.
    const float identityRows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    writer.SetVertexShaderConstantF(0, identityRows, 4);
    float a = e.alpha * 255.0f;
    // Clamped before the cast so the alpha byte stays in 0–255; the colour is white with that
    // alpha.
    a = a < 0.0f ? 0.0f : (a > 255.0f ? 255.0f : a);
    const uint32_t color = static_cast<uint32_t>(a) << 24 | 0x00FFFFFFu;
    // The texture is flipped vertically: the bottom-left corner takes v = 1.
    const FlareVertex quad[4] = {{cx - w, cy - h, 0, 0, 1, color},
                                 {cx - w, cy + h, 0, 0, 0, color},
                                 {cx + w, cy + h, 0, 1, 0, color},
                                 {cx + w, cy - h, 0, 1, 1, color}};
    textures_->BindEntry(e.texture, core, 0);
    VertexDeclarationTable::Instance().Bind(kDeclPositionTexColour, core);
    // If inline space cannot be allocated, this sprite is skipped but the states are still
    // restored.
    if (void* block = writer.AllocInlineData(16, sizeof quad)) {
      std::memcpy(block, quad, sizeof quad);
      writer.DrawPrimitiveUP(platform::kPrimTriangleFan, 2, sizeof(FlareVertex), block);
    }
    context.SetDepthState(1, 1);
    context.SetCullMode(platform::kCullCcw);
    context.SetBlendState(kBlendOff);
  }
}

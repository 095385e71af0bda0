/*
 * Builds and records the quads the post-effect passes draw over a whole target, plus the Gaussian
 * kernel those passes sample with. Every public quad function funnels into Draw, which uploads the
 * orthographic projection, binds the declaration with a position and two texture pairs, and copies
 * four vertices into the command writer's inline data as a two-triangle fan. The public functions
 * differ only in the rectangle, the two texture ranges and the states they set around the draw.
 * Texture ranges get their scale pair from the PostEffectRenderer singleton through Scale.
 */
#include "graphics/post/ScreenQuads.h"

#include <cmath>
#include <cstring>

#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr int32_t kDeclPositionTwoPairs = 6;  // position, texture 0, texture 1

struct QuadVertex {
  float x, y, z;
  float u0, v0;
  float u1, v1;
};

// A texture range: with constant false the four corners interpolate from (u0, v0) to (u1, v1);
// with constant true every corner gets (u0, v0) and u1, v1 are ignored.
struct Pair {
  float u0, v0, u1, v1;  // corners of the range
  bool constant;         // the second form: one constant value for every corner
};

void Project(RenderCore& core, float w, float h) {
  // The rows go to c0-c3 as written: row 0 sends x = 0 to -1 and x = w to +1, and row 1 sends y =
  // 0 to +1 and y = h to -1, so target pixels map onto clip space with y pointing down.
  const float m[16] = {2.0f / w, 0, 0, -1, 0, -2.0f / h, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
  core.GetCurrentContext().Writer().SetVertexShaderConstantF(0, m, 4);
}

void Scale(float* sx, float* sy) {
  const PostEffectRenderer& post = PostEffectRenderer::Instance();
  *sx = post.sourcesScaled != 0 ? post.scaleX : 1.0f;
  *sy = post.sourcesScaled != 0 ? post.scaleY : 1.0f;
}

void Draw(RenderCore& core, float targetW, float targetH, float x0, float y0, float x1, float y1,
          const Pair& first, const Pair& second) {
  Project(core, targetW, targetH);
  VertexDeclarationTable::Instance().Bind(kDeclPositionTwoPairs, core);
  // Corners run (x0, y0), (x1, y0), (x1, y1), (x0, y1) so the fan's two triangles cover the
  // rectangle; us and vs give each corner's position within a range.
  const float xs[4] = {x0, x1, x1, x0};
  const float ys[4] = {y0, y0, y1, y1};
  const float us[4] = {0, 1, 1, 0};
  const float vs[4] = {0, 0, 1, 1};
  QuadVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    quad[i] = QuadVertex{xs[i], ys[i], 0.5f,
                         first.u0 + (first.u1 - first.u0) * us[i],
                         first.v0 + (first.v1 - first.v0) * vs[i],
                         second.constant ? second.u0 : second.u0 + (second.u1 - second.u0) * us[i],
                         second.constant ? second.v0 : second.v0 + (second.v1 - second.v0) * vs[i]};
  }
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  void* block = writer.AllocInlineData(16, sizeof quad);
  // When the writer cannot supply inline space the quad is dropped without error, after the
  // projection and declaration were already recorded.
  if (block == nullptr) return;
  std::memcpy(block, quad, sizeof quad);
  writer.DrawPrimitiveUP(platform::kPrimTriangleFan, 2, sizeof(QuadVertex), block);
}

}  // namespace

void DrawPositionQuad(RenderCore& core, float w, float h) {
  RenderContext& context = core.GetCurrentContext();
  // Afterwards depth goes back to 1, 1 and culling to counter-clockwise, fixed values rather than
  // whatever was set before the call.
  context.SetDepthState(0, 0);
  context.SetCullMode(platform::kCullNone);
  Draw(core, w, h, 0, 0, w, h, Pair{0, 0, 0, 0, true}, Pair{0, 0, 0, 0, true});
  context.SetDepthState(1, 1);
  context.SetCullMode(platform::kCullCcw);
}

void DrawTexturedQuad(RenderCore& core, float x0, float y0, float w, float h) {
  float sx, sy;
  Scale(&sx, &sy);
  Draw(core, w, h, x0, y0, x0 + w, y0 + h, Pair{0, 0, sx, sy, false}, Pair{0, 0, 0, 0, true});
}

void DrawScreenQuad(RenderCore& core, float w, float h, float pairX, float pairY) {
  float sx, sy;
  Scale(&sx, &sy);
  // The -0.5 shift lines pixel centres up with texel centres under the Direct3D 9 rasterisation
  // rule. The second pair is one texel step: with pairX = 1 and w = 1280, every corner carries 1 /
  // 1280 = 0.00078125.
  Draw(core, w, h, -0.5f, -0.5f, w - 0.5f, h - 0.5f, Pair{0, 0, sx, sy, false},
       Pair{pairX / w, pairY / h, 0, 0, true});
}

void DrawScreenQuadTwoSets(RenderCore& core, float w, float h) {
  float sx, sy;
  Scale(&sx, &sy);
  Draw(core, w, h, -0.5f, -0.5f, w - 0.5f, h - 0.5f, Pair{0, 0, 1, 1, false},
       Pair{0, 0, sx, sy, false});
}

void DrawScreenQuadTwoSetsAlt(RenderCore& core, float w, float h) {
  float sx, sy;
  Scale(&sx, &sy);
  // secondMode decides whether the first pair is scaled too; otherwise it spans the whole texture
  // from 0 to 1.
  const bool second = PostEffectRenderer::Instance().secondMode != 0;
  Draw(core, w, h, -0.5f, -0.5f, w - 0.5f, h - 0.5f,
       Pair{0, 0, second ? sx : 1.0f, second ? sy : 1.0f, false}, Pair{0, 0, sx, sy, false});
}

void DrawDepthQuad(RenderCore& core, float w, float h) {
  RenderContext& context = core.GetCurrentContext();
  context.SetDepthState(1, 1);
  // With Z write on, Z function always lets the quad overwrite every depth value. Afterwards the
  // function goes back to less-equal, while the depth state stays at 1, 1.
  context.Writer().SetRenderState(platform::kRsZFunc, platform::kCmpAlways);
  context.SetCullMode(platform::kCullNone);
  DrawScreenQuadTwoSets(core, w, h);
  context.Writer().SetRenderState(platform::kRsZFunc, platform::kCmpLessEqual);
  context.SetCullMode(platform::kCullCcw);
}

void DrawEdgeQuad(RenderCore& core, float x0, float y0, float w, float h, float ex, float ey) {
  float sx, sy;
  Scale(&sx, &sy);
  const Renderer& renderer = Renderer::Instance();
  const float aspect = static_cast<float>(renderer.backBufferWidth) /
                       static_cast<float>(renderer.backBufferHeight == 0 ? 1 : renderer.backBufferHeight);
  // A 1280 x 720 back buffer (aspect 1.78) picks 720 rows and a 1280 x 960 one (aspect 1.33) picks
  // 960. A zero height is divided as 1.
  const float rows = aspect > 1.5f ? 720.0f : 960.0f;
  Draw(core, w, h, x0, y0, x0 + w, y0 + h, Pair{0, 0, sx, sy, false},
       Pair{ex / 1280.0f, ey / rows, 0, 0, true});
}

void BuildGaussianKernel(Vec4 weights[13], float stepX, float stepY, float width, float height,
                         float sigma, Vec4 offsets[13]) {
  int tap = 0;
  float sum = 0.0f;
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      // Keeps the 13 points of the diamond: dx = ±2 only with dy = 0, dx = ±1 with dy in -1..1,
      // and the full dy range at dx = 0.
      if (std::abs(dx) + std::abs(dy) > 2) continue;
      offsets[tap] = Vec4{static_cast<float>(dx) * stepX / width,
                          static_cast<float>(dy) * stepY / height, 0, 0};
      // With sigma 1 the raw weights are 1 at the centre, 0.607 at distance 1, 0.368 diagonally
      // and 0.135 at distance 2. They sum to about 5.44, so the centre normalises to about 0.184.
      const float w = std::exp(-static_cast<float>(dx * dx + dy * dy) / (2.0f * sigma * sigma));
      weights[tap] = Vec4{w, w, w, w};
      sum += w;
      ++tap;
    }
  }
  // Dividing by the sum makes the 13 weights add up to 1.
  for (int i = 0; i < 13; ++i) Vec4Scale(weights[i], 1.0f / sum);
}

void UploadGaussianKernel(RenderCore& core, float stepX, float stepY, float width, float height,
                          float sigma) {
  // Both arrays are 16 long and zeroed, so the three registers past the 13 taps upload as zero
  // offsets and zero weights.
  Vec4 weights[16] = {};
  Vec4 offsets[16] = {};
  BuildGaussianKernel(weights, stepX, stepY, width, height, sigma, offsets);
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  writer.SetPixelShaderConstantF(16, &offsets[0].x, 16);
  writer.SetPixelShaderConstantF(32, &weights[0].x, 16);
}

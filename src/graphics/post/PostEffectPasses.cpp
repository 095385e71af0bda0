// What each pass of the post-effect list does when its task runs: the frame (BeginPass, its
// work, EndPass) around a filter from its sources into its target, a composite, a hook through
// which the stage or the characters draw, or a plain binding of targets.
#include <cmath>
#include <cstring>

#include "core/AsciiText.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/post/ScreenQuads.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/RenderTargetPool.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RenderStates.h"

// Declared ahead because Gradation, inside the anonymous namespace, binds the coloured vertex
// layout before the definition further down.
void VertexDeclarationTableBindColoured(RenderCore& core);

namespace {

// Pi / 180, turning the gradation angle from degrees to radians.
constexpr float kDegreesToRadiansPost = 0.017453292f;

// Receivers fill the projected shadow map where no caster marked its alpha:
// source x (1 - destination alpha) + destination.
constexpr PackedBlendState kBlendReceiverFill = 0x02280228u;

// Everything a pass's work needs: the renderer, the render core, the pass being run and the task's
// data block, whose first 32 bits hold the pass index.
struct PassRun {
  PostEffectRenderer& post;
  RenderCore& core;
  const PostEffectPass& pass;
  void* taskData;
};

using PassWork = void (*)(PassRun& run);

// A null handle, task or data gives null. Otherwise the first uint32 of the data indexes the
// renderer's pass list, and an index at or past PassCount also gives null, so the task then does
// nothing.
const PostEffectPass* PassOf(TaskHandle* handle, void** data) {
  if (handle == nullptr || *handle == nullptr || handle->task->data == nullptr) return nullptr;
  *data = handle->task->data;
  const uint32_t index = *static_cast<const uint32_t*>(*data);
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  return index < post.PassCount() ? &post.Pass(index) : nullptr;
}

// Brackets the work with BeginPass and EndPass on the same pass. With null work, as Generic
// passes, the pass does only that bracket.
void Run(TaskHandle* handle, PassWork work) {
  void* data = nullptr;
  const PostEffectPass* pass = PassOf(handle, &data);
  if (pass == nullptr) return;
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  RenderCore& core = Renderer::Instance().Core();
  post.BeginPass(*pass, core);
  PassRun run{post, core, *pass, data};
  if (work != nullptr) work(run);
  post.EndPass(*pass, core);
}

// The size of the pass's output target (the back buffer for the final pass).
void OutputSize(const PassRun& run, float* w, float* h) {
  // Starts from the back-buffer size, which also stands when the pool has no target for color0.
  const Renderer& renderer = Renderer::Instance();
  *w = static_cast<float>(renderer.backBufferWidth);
  *h = static_cast<float>(renderer.backBufferHeight);
  if (run.pass.output.backBuffer != 0) return;
  if (const RenderTarget* target = RenderTargetPool::Instance().Get(run.pass.output.color0)) {
    *w = static_cast<float>(target->width);
    *h = static_cast<float>(target->height);
  }
}

// Falls back to 1 x 1 for a missing slot or target, so sizes divided by it stay finite.
void SourceSize(const PassRun& run, uint32_t source, float* w, float* h) {
  *w = 1;
  *h = 1;
  if (source >= run.pass.output.sourceCount) return;
  if (const RenderTarget* target = RenderTargetPool::Instance().Get(run.pass.output.sources[source].handle)) {
    *w = static_cast<float>(target->width);
    *h = static_cast<float>(target->height);
  }
}

// Sets linear filtering and clamped addressing on stages 0 to stages - 1, one stage per source the
// draw reads.
void LinearClamp(RenderCore& core, uint32_t stages) {
  RenderContext& context = core.GetCurrentContext();
  for (uint32_t stage = 0; stage < stages; ++stage) {
    context.SetSamplerFilter(stage, platform::kTexFilterLinear, platform::kTexFilterLinear,
                             platform::kTexFilterNone, 1);
    context.SetSamplerAddress(stage, platform::kTexAddressClamp, platform::kTexAddressClamp);
  }
}

void PixelConstant(RenderCore& core, uint32_t reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  core.GetCurrentContext().Writer().SetPixelShaderConstantF(reg, v, 1);
}

void VertexConstant(RenderCore& core, uint32_t reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  core.GetCurrentContext().Writer().SetVertexShaderConstantF(reg, v, 1);
}

// A hook left null is skipped, so the pass draws nothing through it.
void CallHook(PassRun& run, DrawHook hook) {
  if (PostEffectDrawHook draw = run.post.hooks[hook]) draw(run.core, run.taskData);
}

// The colour-filter constants c12-c14: low, 1 / (high - low), out-low per channel.
void UploadFilterConstants(PassRun& run) {
  const PostEffectParams& p = run.post.params;
  float inv[3];
  for (int i = 0; i < 3; ++i) {
    const float span = p.filterHigh[i] - p.filterLow[i];
    // A zero span stores 0 instead of dividing by zero.
    inv[i] = span != 0.0f ? 1.0f / span : 0.0f;
  }
  PixelConstant(run.core, 12, p.filterLow[0], p.filterLow[1], p.filterLow[2], 0);
  PixelConstant(run.core, 13, inv[0], inv[1], inv[2], 1);
  PixelConstant(run.core, 14, p.filterOutLow[0], p.filterOutLow[1], p.filterOutLow[2], 0);
}

// Stores -n/(f - n) and 1/(f - n) in z and w, so z + d * w = (d - n)/(f - n). With n = 1 and f =
// 101, d = 51 maps to 0.5.
void DepthRangeConstant(PassRun& run, uint32_t reg) {
  const float n = run.post.params.depthNear;
  const float f = run.post.params.depthFar;
  VertexConstant(run.core, reg, 0, 0, -n / (f - n), 1.0f / (f - n));
}

// ---- filters ----

void Copy(PassRun& run) {
  // Looks the program up by name on each run. If it is missing, the pass draws nothing between
  // BeginPass and EndPass.
  const ShaderLibrary& library = ShaderLibrary::Instance();
  const ShaderProgram* program = library.At(library.FindProgram("Sampler0"));
  if (program == nullptr) return;
  program->Bind(run.core);
  LinearClamp(run.core, 1);
  float w, h;
  OutputSize(run, &w, &h);
  DrawTexturedQuad(run.core, -0.5f, -0.5f, w, h);
}

// The last two arguments are 0.5 * output size / source size: a 320-wide output over a 640-wide
// source gives 0.5 * 320 / 640 = 0.25.
void NineCone(PassRun& run) {
  if (!run.post.BindTechnique(kTechNineCone, run.core)) return;
  LinearClamp(run.core, 1);
  float w, h, sw, sh;
  OutputSize(run, &w, &h);
  SourceSize(run, 0, &sw, &sh);
  DrawScreenQuad(run.core, w, h, 0.5f * w / sw, 0.5f * h / sh);
}

// Kernel step and quad scale come from the glare parameters, which the four glare blurs and
// NearBlur share.
void Gauss(PassRun& run) {
  if (!run.post.BindTechnique(kTechGauss, run.core)) return;
  LinearClamp(run.core, 1);
  float w, h, sw, sh;
  OutputSize(run, &w, &h);
  SourceSize(run, 0, &sw, &sh);
  const float step = run.post.params.glareStep;
  UploadGaussianKernel(run.core, step, step, sw, sh, 1.0f);
  const float scale = run.post.params.glareScale;
  DrawScreenQuad(run.core, w, h, scale, scale);
}

// ---- scene passes ----

void ChangeMrt(PassRun& run) { DepthRangeConstant(run, 50); }

void EdgeDetect(PassRun& run) {
  const PostEffectParams& p = run.post.params;
  // If the edge technique cannot be bound, the pass still copies its source into its target, so
  // kTmpScene is filled either way.
  if (!run.post.BindTechnique(EdgeTechnique(p.edgeType), run.core)) {
    Copy(run);
    return;
  }
  RenderContext& context = run.core.GetCurrentContext();
  // Linear filtering goes on stages 0, 10 and 11, but clamped addressing only on 0 and 11.
  const uint32_t stages[3] = {0, 10, 11};
  for (uint32_t stage : stages) {
    context.SetSamplerFilter(stage, platform::kTexFilterLinear, platform::kTexFilterLinear,
                             platform::kTexFilterNone, 1);
  }
  context.SetSamplerAddress(0, platform::kTexAddressClamp, platform::kTexAddressClamp);
  context.SetSamplerAddress(11, platform::kTexAddressClamp, platform::kTexAddressClamp);
  PixelConstant(run.core, 1, p.edgeColor[0], p.edgeColor[1], p.edgeColor[2], p.edgeParam2);
  PixelConstant(run.core, 3, p.edgeParam3, 0, 0, 0);
  float w, h;
  OutputSize(run, &w, &h);
  DrawEdgeQuad(run.core, p.edgeQuadOffset, p.edgeQuadOffset, w, h, p.edgeWidth, p.edgeWidth);
}

// Gates the scene's small-scene copy, its filter and DofComposite.
bool SceneBlurGate(const PostEffectRenderer& post) {
  return post.switches.sceneBlur != 0 || post.switches.depthOfField != 0;
}

void DofComposite(PassRun& run) {
  // With the colour filter on, the depth-of-field composite switches to the contrast technique and
  // uploads the filter constants.
  const bool contrast = run.post.params.colorFilter != 0;
  if (!run.post.BindTechnique(contrast ? kTechMrtDofContrast : kTechMrtDof, run.core)) return;
  if (contrast) UploadFilterConstants(run);
  LinearClamp(run.core, 2);
  float w, h;
  OutputSize(run, &w, &h);
  DrawScreenQuadTwoSets(run.core, w, h);
}

void DepthContrastComposite(PassRun& run) {
  // Without the colour filter the same program composites with a neutral filter.
  if (!run.post.BindTechnique(kTechMrtDofContrast, run.core)) return;
  if (run.post.params.colorFilter != 0) {
    UploadFilterConstants(run);
  } else {
    PixelConstant(run.core, 12, 0, 0, 0, 0);
    PixelConstant(run.core, 13, 1, 1, 1, 1);
    PixelConstant(run.core, 14, 0, 0, 0, 0);
  }
  LinearClamp(run.core, 2);
  float w, h;
  OutputSize(run, &w, &h);
  DrawTexturedQuad(run.core, -0.5f, -0.5f, w, h);
}

// Clamps each channel to 0..255 and truncates: 0.5 gives 127.5 and so 127. Packs w, x, y, z from
// the high byte to the low byte.
uint32_t ColorBytes(const Vec4& c) {
  auto byte = [](float v) {
    const float scaled = v * 255.0f;
    return static_cast<uint32_t>(scaled < 0.0f ? 0.0f : (scaled > 255.0f ? 255.0f : scaled));
  };
  return byte(c.w) << 24 | byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
}

// Cuts the screen square [-1, 1]^2 by the line through the position at the angle, keeps the
// corners on the positive side and the cut points, and spans them with a quad turned to the
// line: its edge on the line carries colour A, the far edge colour B.
void RebuildGradationVertices(GradationBlock& g) {
  // The flag is cleared first, so a line that misses the square leaves the old vertices in place
  // and is not retried until rebuild is set again.
  g.rebuild = 0;
  const float angle = g.angle * kDegreesToRadiansPost;
  const float dx = std::cos(angle), dy = std::sin(angle);  // along the line
  const float nx = -dy, ny = dx;                            // its positive side
  const float px = g.positionX, py = g.positionY;
  float points[8][2];
  int count = 0;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    const float* a = corners[i];
    const float* b = corners[(i + 1) % 4];
    // sa and sb are the signed distances of the edge's ends from the line, positive on the kept
    // side.
    const float sa = (a[0] - px) * nx + (a[1] - py) * ny;
    const float sb = (b[0] - px) * nx + (b[1] - py) * ny;
    if (sa >= 0.0f) {
      points[count][0] = a[0];
      points[count][1] = a[1];
      ++count;
    }
    if ((sa < 0.0f) != (sb < 0.0f)) {
      const float t = sa / (sa - sb);
      const float x = a[0] + (b[0] - a[0]) * t;
      const float y = a[1] + (b[1] - a[1]) * t;
      // The small tolerance keeps cut points that rounding places just outside the square.
      if (std::fabs(x) <= 1.0000005f && std::fabs(y) <= 1.0000005f) {
        points[count][0] = x;
        points[count][1] = y;
        ++count;
      }
    }
  }
  // No point kept means the whole square lies on the negative side, and the previous vertices
  // stay.
  if (count == 0) return;
  // Bounds in the line's frame: u along the line, v away from it.
  float uMin = 1e30f, uMax = -1e30f, vMin = 1e30f, vMax = -1e30f;
  for (int i = 0; i < count; ++i) {
    const float u = points[i][0] * dx + points[i][1] * dy;
    const float v = points[i][0] * nx + points[i][1] * ny;
    uMin = std::fmin(uMin, u);
    uMax = std::fmax(uMax, u);
    vMin = std::fmin(vMin, v);
    vMax = std::fmax(vMax, v);
  }
  // Example: angle 0 and position (0, 0) keep the corners (1, 1) and (-1, 1) and cut the two side
  // edges at t = 0.5, giving (1, 0) and (-1, 0). u spans -1..1 and v spans 0..1, so vertices 0 and
  // 1 lie on y = 0 with colour A, and vertices 2 and 3 lie on y = 1 with colour B.
  const float quad[4][2] = {{uMax, vMin}, {uMin, vMin}, {uMin, vMax}, {uMax, vMax}};
  const uint32_t near = ColorBytes(g.colorA);
  const uint32_t far = ColorBytes(g.colorB);
  for (int i = 0; i < 4; ++i) {
    const float u = quad[i][0], v = quad[i][1];
    // Vertices 0 and 1 sit at vMin with colour A, and 2 and 3 at vMax with colour B. z is 0, and
    // the order runs round the box as the triangle fan needs.
    g.vertices[i] = {u * dx + v * nx, u * dy + v * ny, 0, i < 2 ? near : far};
  }
}

// Both gradation passes reach here, and the rebuild runs in whichever comes first. The name test
// then lets one of them draw: "Gradation BgOnly" when g.backgroundOnly is set, "Gradation"
// otherwise.
void Gradation(PassRun& run) {
  GradationBlock& g = run.post.params.gradation;
  if (g.enable == 0) return;
  if (g.rebuild != 0) RebuildGradationVertices(g);
  const bool backgroundOnly = std::strcmp(run.pass.name, "Gradation BgOnly") == 0;
  if ((g.backgroundOnly != 0) != backgroundOnly) return;
  RenderContext& context = run.core.GetCurrentContext();
  // Depth off, no culling and alpha blending for the screen-space fan. c0 to c3 receive an
  // identity matrix.
  context.SetDepthState(0, 0);
  context.SetCullMode(platform::kCullNone);
  context.SetBlendState(kBlendAlpha);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  context.Writer().SetVertexShaderConstantF(0, identity, 4);
  const ShaderLibrary& library = ShaderLibrary::Instance();
  const ShaderProgram* program = backgroundOnly
                                     ? library.At(run.post.TechniqueProgram(kTechGradBgOnly))
                                     : library.At(library.FindProgram("VertexColor"));
  if (program != nullptr) {
    program->Bind(run.core);
    VertexDeclarationTableBindColoured(run.core);
    void* block = context.Writer().AllocInlineData(16, sizeof g.vertices);
    if (block != nullptr) {
      std::memcpy(block, g.vertices, sizeof g.vertices);
      context.Writer().DrawPrimitiveUP(platform::kPrimTriangleFan, 2, sizeof g.vertices[0], block);
    }
  }
  // Sets fixed values (depth on, counter-clockwise culling, blending off), not the previous ones,
  // and does so even when no program or inline block was available.
  context.SetDepthState(1, 1);
  context.SetCullMode(platform::kCullCcw);
  context.SetBlendState(kBlendOff);
}

void ColorToDepth(PassRun& run) {
  // Checks the renderer's current feature flags. Without the low-resolution bit, both Color To
  // Depth passes keep only their BeginPass/EndPass bracket.
  if ((run.post.featureFlags & kFeatureLowRez) == 0) return;
  if (!run.post.BindTechnique(kTechColorToDepth, run.core)) return;
  const float n = run.post.params.depthNear;
  const float f = run.post.params.depthFar;
  // c136 carries the post-effect depth range and c137 the core's current near and far, each as (n,
  // f, f - n, 1/(f - n)).
  PixelConstant(run.core, 136, n, f, f - n, 1.0f / (f - n));
  float pn, pf;
  run.core.shaderParams.GetNearFar(&pn, &pf);
  PixelConstant(run.core, 137, pn, pf, pf - pn, 1.0f / (pf - pn));
  LinearClamp(run.core, 1);
  float w, h;
  OutputSize(run, &w, &h);
  DrawDepthQuad(run.core, w, h);
}

// ---- post passes ----


void BlurChara(PassRun& run) {
  // Two hook draws happen here. The velocity hook draws with the velocity program and boolean
  // register 1 set to the near-blur switch. After resetting that boolean to 0, the non-velocity
  // hook draws with c52 from the third blur parameter and the depth range in c50. forcedProgram
  // returns to -1, while kDrawCullFrustum stays set.
  PostEffectRenderer& post = run.post;
  run.core.forcedProgram =
      post.TechniqueProgram(post.params.blurMode != 0 ? kTechVelocityStretch : kTechVelocity);
  run.core.drawParams.flags |= kDrawCullFrustum;
  const int32_t nearBlur = post.switches.nearBlur;
  RenderCommandWriter& writer = run.core.GetCurrentContext().Writer();
  writer.SetVertexShaderConstantB(1, &nearBlur, 1);
  CallHook(run, kHookVelocity);
  const int32_t off = 0;
  writer.SetVertexShaderConstantB(1, &off, 1);
  run.core.forcedProgram = post.TechniqueProgram(kTechNonVelocity);
  VertexConstant(run.core, 52, post.params.blurParams[2].x, post.params.blurParams[2].y, 0, 0);
  DepthRangeConstant(run, 50);
  CallHook(run, kHookNonVelocity);
  run.core.forcedProgram = -1;
}

void BlurVfx(PassRun& run) {
  // Only sets c52. The targets, clear, depth and cull states come from the pass's setup.
  VertexConstant(run.core, 52, run.post.params.blurParams[2].x, run.post.params.blurParams[2].y,
                 0, 0);
}

void RadialBlur(PassRun& run) {
  // c90 holds the radial parameters and c4 to c7 the transposed view x projection.
  if (!run.post.BindTechnique(kTechDistanceVelocity, run.core)) return;
  const float* r = run.post.params.radialParams;
  VertexConstant(run.core, 90, r[0], r[1], r[2], r[3]);
  Mat44 vp;
  Mat44Multiply(vp, run.core.shaderParams.view, run.core.shaderParams.projection);
  Mat44 transposed;
  Mat44Transpose(transposed, vp);
  run.core.GetCurrentContext().Writer().SetVertexShaderConstantF(4, transposed.m[0], 4);
  float w, h;
  OutputSize(run, &w, &h);
  DrawPositionQuad(run.core, w, h);
}

void AddMrtGlare(PassRun& run) {
  if (!run.post.BindTechnique(kTechAddMrtGlare, run.core)) return;
  LinearClamp(run.core, 2);
  float w, h;
  OutputSize(run, &w, &h);
  DrawScreenQuadTwoSetsAlt(run.core, w, h);
}

void Add4Texture(PassRun& run) {
  if (!run.post.BindTechnique(kTechAddMultiTex, run.core)) return;
  LinearClamp(run.core, 4);
  // c2 is (1, 1, 1, glare step) and c3.x the glare weight.
  PixelConstant(run.core, 2, 1, 1, 1, run.post.params.glareStep);
  PixelConstant(run.core, 3, run.post.params.glareWeight, 0, 0, 0);
  float w, h;
  OutputSize(run, &w, &h);
  DrawTexturedQuad(run.core, 0, 0, w, h);
}

void LowRezComposite(PassRun& run) {
  if (!run.post.BindTechnique(kTechAddLowRez, run.core)) return;
  LinearClamp(run.core, 2);
  float w, h;
  OutputSize(run, &w, &h);
  DrawScreenQuadTwoSets(run.core, w, h);
}

void MotionBlur(PassRun& run) {
  const int32_t technique = run.post.params.blurMode != 0 ? kTechMotionBlurStretch : kTechMotionBlur;
  if (!run.post.BindTechnique(technique, run.core)) return;
  // Three stages for the small scene and both velocity targets, which MotionBlurSampling's setup
  // binds as sources 0 to 2. c3 takes the first blur parameter.
  LinearClamp(run.core, 3);
  const Vec4& b = run.post.params.blurParams[0];
  PixelConstant(run.core, 3, b.x, b.y, b.z, b.w);
  float w, h;
  OutputSize(run, &w, &h);
  DrawTexturedQuad(run.core, -0.5f, -0.5f, w, h);
}

// Same Gaussian as the glare blurs, with the glare step and scale.
void NearBlur(PassRun& run) { Gauss(run); }

void LensFlare(PassRun& run) { CallHook(run, kHookLensFlare); }

void ColorFilter(PassRun& run) {
  const PostEffectRenderer& post = run.post;
  const PostEffectParams& p = post.params;
  int32_t technique = -1;
  // The contrast technique is used only when depth of field and depth contrast are off and the
  // colour filter is on. Otherwise, or if binding fails, the scene is copied unchanged to the back
  // buffer.
  if (post.switches.depthOfField == 0 && post.switches.depthContrast == 0 && p.colorFilter != 0) {
    technique = p.filterMask != 0 ? kTechContrastMask : kTechContrast;
  }
  if (technique < 0 || !run.post.BindTechnique(technique, run.core)) {
    Copy(run);
    return;
  }
  UploadFilterConstants(run);
  LinearClamp(run.core, 1);
  float w, h;
  OutputSize(run, &w, &h);
  DrawTexturedQuad(run.core, -0.5f, -0.5f, w, h);
}

// Planar reflection: the view mirrored in the plane y = h, what lies below clipped away.
void Mirror(PassRun& run, bool reflect) {
  GlobalShaderParams& params = run.core.shaderParams;
  const Mat44 savedView = params.view;
  const float h = run.post.params.reflectionHeight;
  // Reflection uses the plane y - h = 0 and refraction its flip -y + h = 0. The view is mirrored
  // only when reflecting.
  const float plane[4] = {0, reflect ? 1.0f : -1.0f, 0, reflect ? -h : h};
  if (reflect) {
    const float a = plane[0], b = plane[1], c = plane[2], d = plane[3];
    // Mirror matrix for the unit plane (a, b, c, d) in row-vector form. With h = 2, a point at y =
    // 5 maps to -5 + 4 = -1, its mirror across y = 2.
    const Mat44 r{{{1 - 2 * a * a, -2 * a * b, -2 * a * c, 0},
                   {-2 * a * b, 1 - 2 * b * b, -2 * b * c, 0},
                   {-2 * a * c, -2 * b * c, 1 - 2 * c * c, 0},
                   {-2 * a * d, -2 * b * d, -2 * c * d, 1}}};
    Mat44 view;
    Mat44Multiply(view, r, params.view);
    params.view = view;
    // Marks the derived matrices stale after the view change, and the same marks follow the
    // restore below.
    params.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection | kDirtyNearFar;
  }
  Mat44 vp;
  Mat44Multiply(vp, params.view, params.projection);
  Mat44 inverse;
  Mat44Inverse(inverse, vp);
  // Plane times the transpose of the inverse: each component is the plane dotted with a row.
  float clip[4];
  for (int i = 0; i < 4; ++i) {
    clip[i] = plane[0] * inverse.m[i][0] + plane[1] * inverse.m[i][1] + plane[2] * inverse.m[i][2] +
              plane[3] * inverse.m[i][3];
  }
  RenderContext& context = run.core.GetCurrentContext();
  context.Writer().SetClipPlane(0, clip);
  context.Writer().SetRenderState(platform::kRsClipPlaneEnable, 1);
  // Mirroring flips winding, so reflection culls clockwise while refraction keeps
  // counter-clockwise.
  context.SetCullMode(reflect ? platform::kCullCw : platform::kCullCcw);
  context.SetDepthState(1, 1);
  // Frustum culling for the hook uses the mirrored view. The flag is cleared again after the draw.
  run.core.drawParams.frustum.SetFromProjection(params.projection);
  run.core.drawParams.cullView = params.view;
  run.core.drawParams.flags |= kDrawCullFrustum;
  CallHook(run, reflect ? kHookReflection : kHookRefraction);
  context.SetSortKey(0, static_cast<uint32_t>(run.pass.layer), 10, 0);
  context.CommitSortKey();
  run.core.drawParams.flags &= ~kDrawCullFrustum;
  // The saved view, the clip plane and the cull mode are restored after the hook, but the depth
  // state is left as set above.
  params.view = savedView;
  params.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection | kDirtyNearFar;
  context.Writer().SetRenderState(platform::kRsClipPlaneEnable, 0);
  context.SetCullMode(platform::kCullCcw);
}

void BgReflect(PassRun& run) { Mirror(run, true); }
void BgRefract(PassRun& run) { Mirror(run, false); }

// Model draws through hooks with a forced program and without textures or materials.
struct ForcedDraw {
  // Saves drawParams.flags and turns off texture binding and materials for as long as the object
  // lives. Force may swap the program mid-scope.
  ForcedDraw(PassRun& run, int32_t technique) : core(run.core), flags(run.core.drawParams.flags) {
    core.drawParams.flags &= ~(kDrawBindTextures | kDrawUseMaterials);
    Force(run, technique);
  }
  void Force(PassRun& run, int32_t technique) {
    core.forcedProgram = run.post.TechniqueProgram(technique);
  }
  // Restores the saved flags wholesale and clears the forced program to -1.
  ~ForcedDraw() {
    core.drawParams.flags = flags;
    core.forcedProgram = -1;
  }
  RenderCore& core;
  uint32_t flags;
};

// Casters mark the projected shadow map, then the receivers fill it where light falls.
void BgShadow(PassRun& run) {
  // Casters draw first with the alpha-only program, then the receivers draw with the layer program
  // and the receiver-fill blend.
  RenderContext& context = run.core.GetCurrentContext();
  ForcedDraw forced(run, kTechProjModelAlphaOnly);
  // Depth state (1, 0) for the casters, back to (1, 1) before the receivers.
  context.SetDepthState(1, 0);
  CallHook(run, kHookCharaShadowCaster);
  CallHook(run, kHookBgShadowCaster);
  context.SetDepthState(1, 1);
  forced.Force(run, kTechLayerProjModel);
  GlobalShaderParams& params = run.core.shaderParams;
  const Vec4& color = run.post.params.shadowColor;
  // passRange is the first shadow distance. Negative shadow-colour channels clamp to 0, and alpha
  // is 1.
  params.passRange = run.post.params.shadowDistances[0];
  params.passColor = Vec4{color.x > 0 ? color.x : 0, color.y > 0 ? color.y : 0,
                          color.z > 0 ? color.z : 0, 1};
  params.UploadPassParams();
  context.SetBlendState(kBlendReceiverFill);
  CallHook(run, kHookBgShadowReceiver);
  context.SetBlendState(kBlendOff);
}

void BgShadowBlur(PassRun& run) {
  if (!run.post.BindTechnique(kTechGauss, run.core)) return;
  LinearClamp(run.core, 1);
  // Uses a fixed 512 x 512 size and step 1.5 instead of OutputSize and SourceSize.
  UploadGaussianKernel(run.core, 1.5f, 1.5f, 512, 512, 1.5f);
  DrawScreenQuad(run.core, 512, 512, 1, 1);
}

void CharaShadow(PassRun& run) {
  ForcedDraw forced(run, kTechShadowModel);
  CallHook(run, kHookCharaShadow);
}

void FlatShadow(PassRun& run) {
  GlobalShaderParams& params = run.core.shaderParams;
  // World and shadowProjection0 are set and marked dirty before ForcedDraw and the hook, so the
  // hook's draws see them.
  Mat44Identity(params.world);
  Mat44Identity(params.shadowProjection0);
  params.shadowProjection0.m[0][0] = 0.5f;
  params.shadowProjection0.m[1][1] = 0.6666667f;
  params.shadowProjection0.m[2][2] = 0.25f;
  params.shadowProjection0.m[3][2] = -0.25f;
  params.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection | kDirtyShadowViewProjection0;
  ForcedDraw forced(run, kTechProjModel);
  // The flat shadow is drawn opaque black into its cleared target; the blur softens it.
  VertexConstant(run.core, 55, 0, 0, 0, 1);
  CallHook(run, kHookFlatShadow);
  const Vec4& color = run.post.params.shadowColor;
  // c55 goes back to the shadow colour after the black draw.
  VertexConstant(run.core, 55, color.x, color.y, color.z, color.w);
}

void FlatShadowBlur(PassRun& run) { CallHook(run, kHookFlatShadowBlur); }

// ---- task callbacks ----

void Generic(TaskHandle* handle) { Run(handle, nullptr); }
void ReflectTask(TaskHandle* handle) { Run(handle, BgReflect); }
void RefractTask(TaskHandle* handle) { Run(handle, BgRefract); }
void NineConeTask(TaskHandle* handle) { Run(handle, NineCone); }
void BgShadowTask(TaskHandle* handle) { Run(handle, BgShadow); }
void BgShadowBlurTask(TaskHandle* handle) { Run(handle, BgShadowBlur); }
void CharaShadowTask(TaskHandle* handle) { Run(handle, CharaShadow); }
// Read when the task runs, not when the list is built, so turning flat shadow off skips these
// passes without a rebuild.
bool FlatShadowOn() { return PostEffectRenderer::Instance().switches.flatShadow != 0; }
void FlatShadowTask(TaskHandle* handle) {
  if (FlatShadowOn()) Run(handle, FlatShadow);
}

void ChangeMrtTask(TaskHandle* handle) { Run(handle, ChangeMrt); }
void GradationTask(TaskHandle* handle) { Run(handle, Gradation); }
void EdgeDetectTask(TaskHandle* handle) { Run(handle, EdgeDetect); }
void ColorToDepthTask(TaskHandle* handle) { Run(handle, ColorToDepth); }
void BlurVfxTask(TaskHandle* handle) { Run(handle, BlurVfx); }
void AddMrtGlareTask(TaskHandle* handle) { Run(handle, AddMrtGlare); }
void CopyTask(TaskHandle* handle) { Run(handle, Copy); }
void GaussTask(TaskHandle* handle) { Run(handle, Gauss); }
void Add4TextureTask(TaskHandle* handle) { Run(handle, Add4Texture); }
void LowRezCompositeTask(TaskHandle* handle) { Run(handle, LowRezComposite); }
void MotionBlurTask(TaskHandle* handle) { Run(handle, MotionBlur); }
void LensFlareTask(TaskHandle* handle) { Run(handle, LensFlare); }
void ColorFilterTask(TaskHandle* handle) { Run(handle, ColorFilter); }

// Scene passes that run only while scene blur or depth of field is on.
void SceneSmallTask(TaskHandle* handle) {
  if (SceneBlurGate(PostEffectRenderer::Instance())) Run(handle, Copy);
}
void SceneFilterTask(TaskHandle* handle) {
  if (SceneBlurGate(PostEffectRenderer::Instance())) Run(handle, NineCone);
}
void DofCompositeTask(TaskHandle* handle) {
  const PostEffectRenderer& post = PostEffectRenderer::Instance();
  // Depth contrast hands the composite to DepthContrastTask instead, so the two composites never
  // both run.
  if (SceneBlurGate(post) && post.switches.depthContrast == 0) Run(handle, DofComposite);
}
void DepthContrastTask(TaskHandle* handle) {
  if (PostEffectRenderer::Instance().switches.depthContrast != 0) {
    Run(handle, DepthContrastComposite);
  }
}
void BlurCharaTask(TaskHandle* handle) {
  // The radial-blur parameter chooses between the character velocity pass and RadialBlur, and
  // never runs both.
  if (PostEffectRenderer::Instance().params.radialBlur == 0) Run(handle, BlurChara);
}
void RadialBlurTask(TaskHandle* handle) {
  if (PostEffectRenderer::Instance().params.radialBlur != 0) Run(handle, RadialBlur);
}
void NearBlurTask(TaskHandle* handle) {
  if (PostEffectRenderer::Instance().switches.nearBlur != 0) Run(handle, NearBlur);
}

// One name-to-callback row searched by PassCallbackFor.
struct NamedCallback {
  const char* name;
  TaskCallback callback;
};

// The scene's "SmallScene" passes and the post list's share a name; the build gives the scene
// ones their own callback by layer (see PassCallbackFor).
const NamedCallback kCallbacks[] = {
    {"BgReflect", ReflectTask},          {"BgRefract", RefractTask},
    {"BgRefractBlur", NineConeTask},     {"BgShadow", BgShadowTask},
    {"BgShadowBlur0", BgShadowBlurTask}, {"CharaShadow", CharaShadowTask},
    {"FlatShadow0", FlatShadowTask},     {"FlatShadow1", FlatShadowTask},
    {"FlatShadowBlur0_0", FlatShadowBlurTask}, {"FlatShadowBlur1_1", FlatShadowConeTask},
    {"ChangeMRT", ChangeMrtTask},
    {"Gradation BgOnly", GradationTask}, {"Gradation", GradationTask},
    {"EdgeDetect", EdgeDetectTask},      {"DofComposite", DofCompositeTask},
    {"DepthContrastComposite", DepthContrastTask},
    {"ChangeBlurGlarePrio", ChangeBlurGlarePrioTask},
    {"Color To Depth", ColorToDepthTask}, {"BlurCharaObject", BlurCharaTask},
    {"BlurVfxObject", BlurVfxTask},      {"RadialBlur", RadialBlurTask},
    {"AddMrtGlareLumi", AddMrtGlareTask}, {"GlareBlur0", GaussTask},
    {"GlareBlur1", GaussTask},           {"GlareBlur2", GaussTask},
    {"GlareBlur3", GaussTask},           {"Add4Texture", Add4TextureTask},
    {"LowRezBlur", NineConeTask},        {"LowRezComposite", LowRezCompositeTask},
    {"GlareComposite", CopyTask},        {"MotionBlurSampling", MotionBlurTask},
    {"NearBlur0", NearBlurTask},         {"NearBlur1", NearBlurTask},
    {"BlurComposite", CopyTask},         {"LensFlare", LensFlareTask},
    {"ColorFilter", ColorFilterTask},
};

}  // namespace

void VertexDeclarationTableBindColoured(RenderCore& core) {
  VertexDeclarationTable::Instance().Bind(1, core);  // position, colour
}

// Exported wrapper around Generic: BeginPass and EndPass with no work between them.
void GenericPassTask(TaskHandle* handle) { Generic(handle); }

// Lets code outside this file rebuild the gradation quad on demand.
void RebuildGradation(GradationBlock& gradation) { RebuildGradationVertices(gradation); }

void FlatShadowBlurTask(TaskHandle* handle) {
  // Reads the flat-shadow switch at run time, like FlatShadowTask.
  if (FlatShadowOn()) Run(handle, FlatShadowBlur);
}

void FlatShadowConeTask(TaskHandle* handle) {
  if (FlatShadowOn()) Run(handle, NineCone);
}

// Runs outside Run, so there is no BeginPass or EndPass. It only stores kLayerIndexBlur1 in the
// context's kRoleBlur0 entry.
void ChangeBlurGlarePrioTask(TaskHandle*) {
  RenderContext& context = Renderer::Instance().Core().GetCurrentContext();
  context.roleLayers[kRoleBlur0] = kLayerIndexBlur1;
}

// Linear search with strcmp, where the first match wins. Unlisted names such as "Low Rez", "Alpha
// Stencil" or "HUD ColorBufferMask" get Generic.
TaskCallback PassCallbackFor(const char* name) {
  for (const NamedCallback& entry : kCallbacks) {
    if (std::strcmp(entry.name, name) == 0) return entry.callback;
  }
  return Generic;
}

TaskCallback ScenePassCallback(const char* name) {
  // The scene's copy and filter are gated on scene blur or depth of field.
  if (std::strcmp(name, "SmallScene") == 0) return SceneSmallTask;
  if (std::strcmp(name, "SmallSceneFilter0") == 0) return SceneFilterTask;
  return PassCallbackFor(name);
}

TaskCallback PostPassCallback(const char* name) {
  // The post list's rows with the same names map to the ungated CopyTask and NineConeTask.
  if (std::strcmp(name, "SmallScene") == 0) return CopyTask;
  if (std::strcmp(name, "SmallSceneFilter0") == 0) return NineConeTask;
  return PassCallbackFor(name);
}

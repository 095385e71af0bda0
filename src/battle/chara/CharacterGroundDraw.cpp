// What the character module draws on the floor: the alpha plane under the fighters (their
// patch of floor adds no glare) and each fighter's flat shadow. A flat shadow is the fighter's
// second model seen from straight above and flattened into a 128 x 128 image by the post-effect
// renderer's flat-shadow pass, softened by the blur pass, then laid on the floor as a 4 x 3 quad
// under the fighter that darkens what the stage drew there.
#include <cstring>

#include "battle/BattleSystem.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/BattleCharacterManager.h"
#include "graphics/material/Material.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/post/PostEffectTables.h"
#include "graphics/post/ScreenQuads.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/RenderTargetPool.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RenderStates.h"

namespace {

// Position, one texture coordinate pair, colour (declaration 3).
struct GroundVertex {
  float x, y, z;
  float u, v;
  uint32_t color;
};
static_assert(sizeof(GroundVertex) == 24);
constexpr int32_t kGroundDeclaration = 3;
constexpr const char* kGroundProgram = "VfxDecalColor";
constexpr uint32_t kPsTextured = 5;  // the program's "stage 0 textured" switch

// The flat shadows sit on the floor after the stage (sort pass 2) and before the fighters
// (pass 7), so the fighters always cover their own shadow.
constexpr uint32_t kFlatShadowSortPass = 5;
constexpr float kFlatShadowDepthBias = -0.00001f;
constexpr float kFlatShadowEyeHeight = 4.0f;
constexpr float kFlatShadowImageSize = 128.0f;
constexpr uint32_t kColorWriteRgb = 7;
constexpr uint32_t kColorWriteAlpha = 8;
constexpr uint32_t kColorWriteAll = 15;

BattleCharacterManager* Manager() {
  return static_cast<BattleCharacterManager*>(BattleSystem::Instance().GetModule(kModuleCharacters));
}

// Binds the floor program with the world placed at `anchor`; false without the program.
bool BindGroundProgram(RenderCore& core, const Vec4& anchor) {
  MaterialLibrary& library = MaterialLibrary::DefaultInstance();
  const Material* material = library.MaterialAt(library.FindMaterial(kGroundProgram));
  if (material == nullptr) return false;
  GlobalShaderParams& params = core.shaderParams;
  Mat44Identity(params.world);
  params.world.m[3][0] = anchor.x;
  params.world.m[3][1] = anchor.y;
  params.world.m[3][2] = anchor.z;
  params.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection;
  material->Apply(core);
  VertexDeclarationTable::Instance().Bind(kGroundDeclaration, core);
  return true;
}

void UnplaceWorld(RenderCore& core) {
  Mat44Identity(core.shaderParams.world);
  core.shaderParams.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection;
}

// Which flat shadow (0 or 1) the pass of this task works on: the one it draws into or blurs.
int32_t FlatShadowOfPass(void* taskData) {
  if (taskData == nullptr) return 0;
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  uint32_t index;
  std::memcpy(&index, taskData, sizeof index);
  if (index >= post.PassCount()) return 0;
  const PostEffectPass& pass = post.Pass(index);
  const uint32_t second = post.Color(kFlatShadow1);
  if (second == kNoTarget) return 0;
  if (pass.output.color0 == second) return 1;
  return pass.output.sourceCount > 0 && pass.output.sources[0].handle == second ? 1 : 0;
}

}  // namespace

// ---- the alpha plane ----

void BattleCharacterManager::DrawAlphaPlane() {
  int32_t n = 0;
  Vec4 anchor = {};
  for (int32_t i = 0; i < count_; ++i) {
    if (characters_[i] == nullptr) continue;
    const Vec4& a = *characters_[i]->GetGroundAnchor();
    anchor.x += a.x;
    anchor.y += a.y;
    anchor.z += a.z;
    ++n;
  }
  if (n == 0) return;
  anchor.x /= static_cast<float>(n);
  anchor.y /= static_cast<float>(n);
  anchor.z /= static_cast<float>(n);
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  if (!BindGroundProgram(core, anchor)) return;
  const int32_t off = 0;
  context.Writer().SetPixelShaderConstantB(kPsTextured, &off);
  context.SetBlendState(kBlendOff);
  context.SetDepthState(1, 0);
  context.SetColorWriteMask(kColorWriteAlpha, 0);
  // Alpha 0: the floor under the fighters adds nothing to the glare.
  const GroundVertex strip[4] = {{-5.0f, 0.0f, 1.0f, 0, 0, 0x00000000u},
                                 {5.0f, 0.0f, 1.0f, 1, 0, 0x00000000u},
                                 {-5.0f, -0.02f, -1.0f, 0, 1, 0x00000000u},
                                 {5.0f, -0.02f, -1.0f, 1, 1, 0x00000000u}};
  context.Writer().DrawStripUP(2, strip, sizeof strip[0], 4);
  context.SetColorWriteMask(kColorWriteAll, 0);
  context.SetDepthState(1, 1);
  UnplaceWorld(core);
}

// ---- flat shadows ----

void BattleCharacterManager::DrawFlatShadows() {
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  if (post.switches.flatShadow == 0) return;
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  const Vec4& shade = post.params.shadowColor;
  // The floor keeps the shadow colour's share of its light where the image is fully covered.
  float keep = (shade.x + shade.y + shade.z) / 3.0f;
  keep = keep < 0.0f ? 0.0f : (keep > 1.0f ? 1.0f : keep);
  const uint32_t alpha = static_cast<uint32_t>((1.0f - keep) * 255.0f + 0.5f);
  const uint32_t color = alpha << 24;
  context.SaveSortKey();
  context.SetSortPass(kFlatShadowSortPass);
  context.CommitSortKey();
  for (int32_t i = 0; i < count_ && i < 2; ++i) {
    BattleCharacter* c = characters_[i];
    if (c == nullptr || c->IsHidden() || !c->IsDrawEnabled()) continue;
    if (!BindGroundProgram(core, *c->GetGroundAnchor())) break;
    RenderTargetPool::Instance().BindTexture(0, core, post.Color(i == 0 ? kFlatShadow0 : kFlatShadow1));
    context.SetSamplerFilter(0, platform::kTexFilterLinear, platform::kTexFilterLinear, platform::kTexFilterNone, 1);
    context.SetSamplerAddress(0, platform::kTexAddressClamp, platform::kTexAddressClamp);
    const int32_t on = 1;
    context.Writer().SetPixelShaderConstantB(kPsTextured, &on);
    context.SetBlendState(kBlendAlpha);
    context.SetDepthState(1, 0);
    context.Writer().SetRenderState(platform::kRsZFunc, platform::kCmpLessEqual);
    context.Writer().SetDepthBias(kFlatShadowDepthBias, 0.0f);
    context.SetColorWriteMask(kColorWriteRgb, 0);
    const GroundVertex quad[4] = {{-2.0f, 0.0f, 1.5f, 0, 0, color},
                                  {2.0f, 0.0f, 1.5f, 1, 0, color},
                                  {-2.0f, 0.0f, -1.5f, 0, 1, color},
                                  {2.0f, 0.0f, -1.5f, 1, 1, color}};
    context.Writer().DrawStripUP(2, quad, sizeof quad[0], 4);
  }
  context.Writer().SetDepthBias(0.0f, 0.0f);
  context.SetColorWriteMask(kColorWriteAll, 0);
  context.SetBlendState(kBlendOff);
  context.SetDepthState(1, 1);
  RenderTargetPool::Instance().BindTexture(0, core, 0);
  UnplaceWorld(core);
  context.RestoreSortKey();
  context.CommitSortKey();
}

// The flat-shadow pass: the fighter seen from 4.0 above its ground anchor, looking down with +z
// up the image; the pass's projection flattens the 4 x 3 patch around it into the image.
void BattleCharacterManager::FlatShadowViewHook(RenderCore& core, void* taskData) {
  BattleCharacterManager* m = Manager();
  if (m == nullptr) return;
  BattleCharacter* c = m->GetBattleCharacter(FlatShadowOfPass(taskData));
  if (c == nullptr) return;
  const Vec4& anchor = *c->GetGroundAnchor();
  GlobalShaderParams& params = core.shaderParams;
  const Mat44 kept = params.shadowView0;
  const Vec4 eye = {anchor.x, anchor.y + kFlatShadowEyeHeight, anchor.z, 1.0f};
  const Vec4 target = {anchor.x, anchor.y, anchor.z, 1.0f};
  Mat44LookAtLH(params.shadowView0, eye, target, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
  params.matrixDirty |= kDirtyShadowViewProjection0;
  c->DrawSecondModel();
  params.shadowView0 = kept;
  params.matrixDirty |= kDirtyShadowViewProjection0;
}

// The blur pass: a Gaussian over the 128 x 128 image whose reach grows with the fighter's height
// above the floor, so a jumping fighter's shadow spreads and fades.
void BattleCharacterManager::FlatShadowTextureHook(RenderCore& core, void* taskData) {
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  if (!post.BindTechnique(kTechGauss, core)) return;
  float height = 0.0f;
  if (BattleCharacterManager* m = Manager()) {
    if (BattleCharacter* c = m->GetBattleCharacter(FlatShadowOfPass(taskData))) height = c->GetGroundAnchor()->y;
  }
  if (height < 0.0f) height = 0.0f;
  const float step = (height + 1.0f) * 2.0f;
  RenderContext& context = core.GetCurrentContext();
  context.SetSamplerFilter(0, platform::kTexFilterLinear, platform::kTexFilterLinear, platform::kTexFilterNone, 1);
  context.SetSamplerAddress(0, platform::kTexAddressClamp, platform::kTexAddressClamp);
  UploadGaussianKernel(core, step, step, kFlatShadowImageSize, kFlatShadowImageSize, 1.0f);
  DrawScreenQuad(core, kFlatShadowImageSize, kFlatShadowImageSize, 1.0f, 1.0f);
}

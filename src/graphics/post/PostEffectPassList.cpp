// The pass list a scene builds from its feature flags: every pass with its task key, its render
// layer and subpass, the targets and sources it binds and the states it sets.
#include <iterator>

#include "graphics/post/PostEffectRenderer.h"

namespace {

using Setup = void (*)(PostEffectPass& pass, const PostEffectRenderer& post);

// A row whose feature is kAlways is built whatever flags the build gets, because BuildFrom tests
// no bit for it.
constexpr uint32_t kAlways = 0;
// Alpha sits in the top byte, as ColorBytes packs colours in the pass code, so this clears to
// black with full alpha.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// Marks the output block to bind targets and sets its first colour target and its depth. Depth
// defaults to kNoTarget, so a filter that calls this without a depth binds a colour target only.
void Output(PostEffectPass& p, uint32_t color0, uint32_t depth = kNoTarget) {
  p.output.flags |= kBlockBindTargets;
  p.output.color0 = color0;
  p.output.depth = depth;
}

// Clear flags default to 7. The flat-shadow passes and the effect-velocity pass pass 1 instead.
void Clear(PassBlock& block, uint32_t color, uint32_t flags = 7) {
  block.flags |= kBlockClear;
  block.clearColor = color;
  block.clearFlags = flags;
}

// The scene targets every later layer draws into after the pass.
void RestoreScene(PostEffectPass& p, const PostEffectRenderer& post, uint32_t color0) {
  // ChangeMrt restores with kMainScene as color0, while ChangeMrt2 and the composites and velocity
  // passes after it restore with kTmpScene. Layers after those passes therefore draw into the
  // temporary scene, always with kMrtScene as the second target over the main depth.
  p.restore.flags |= kBlockBindTargets;
  p.restore.color0 = post.Color(color0);
  p.restore.color1 = post.Color(kMrtScene);
  p.restore.depth = post.Depth(kMainDepth);
}

// Sets the state flag as well as both masks. The flag is OR-ed in, so a setup that assigns
// stateFlags must do so before calling this, or the flag is wiped.
void WriteMasks(PostEffectPass& p, uint32_t mask0, uint32_t mask1) {
  p.stateFlags |= kPassStateWriteMasks;
  p.writeMask0 = mask0;
  p.writeMask1 = mask1;
}

// Like WriteMasks, ORs its state flag in and stores the packed state exactly as given.
void Blend(PostEffectPass& p, PackedBlendState blend) {
  p.stateFlags |= kPassStateBlend;
  p.blend = blend;
}

// A filter from one named target into another.
void Filter(PostEffectPass& p, const PostEffectRenderer& post, uint32_t to, uint32_t from) {
  // Source slot 0 holds `from`. Callers that need more inputs add slots 1 to 3 after this call.
  Output(p, post.Color(to));
  p.output.AddSource(post.Color(from), 0);
}

// Draws into the reflection colour target against the small depth target, cleared to opaque black.
// stateFlags is assigned, so camera culling is this pass's only state flag.
void BgReflect(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kReflect), post.Depth(kSmallDepth));
  Clear(p.output, kOpaqueBlack);
  p.stateFlags = kPassStateCameraCulling;
}
// Same as BgReflect but into kTempSmall0, which BgRefractBlur then filters into kRefract.
void BgRefract(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kTempSmall0), post.Depth(kSmallDepth));
  Clear(p.output, kOpaqueBlack);
  p.stateFlags = kPassStateCameraCulling;
}
void BgRefractBlur(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kRefract, kTempSmall0);
}
// Renders into kBgProjTemp cleared to zero, and BgShadowBlur0 then filters that into kBgProj.
void BgShadow(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kBgProjTemp), post.Depth(kBgProjDepth));
  Clear(p.output, 0x00000000u);
}
void BgShadowBlur(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kBgProj, kBgProjTemp);
}
// The character shadow target is cleared to all ones rather than to black.
void CharaShadow(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kCharaShadow), post.Depth(kCharaShadowDepth));
  Clear(p.output, 0xFFFFFFFFu);
}
// The flat-shadow passes bind nothing while the flat-shadow switch is off: their callbacks
// then skip the whole pass.
void FlatShadow0(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kFlatShadow0), 0);
  Clear(p.output, 0, 1);
}
void FlatShadow1(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kFlatShadow1), 0);
  Clear(p.output, 0, 1);
}
void FlatBlurTo(PostEffectPass& p, const PostEffectRenderer& post, uint32_t to, uint32_t from) {
  Filter(p, post, to, from);
}
// Flat shadow 0 is blurred back and forth: from kFlatShadow0 into kFlatShadowTemp here, then back
// into kFlatShadow0 in FlatShadowBlur01. FlatShadowBlur10 and FlatShadowBlur11 do the same for
// kFlatShadow1.
void FlatShadowBlur00(PostEffectPass& p, const PostEffectRenderer& post) {
  FlatBlurTo(p, post, kFlatShadowTemp, kFlatShadow0);
}
void FlatShadowBlur01(PostEffectPass& p, const PostEffectRenderer& post) {
  FlatBlurTo(p, post, kFlatShadow0, kFlatShadowTemp);
}
void FlatShadowBlur10(PostEffectPass& p, const PostEffectRenderer& post) {
  FlatBlurTo(p, post, kFlatShadowTemp, kFlatShadow1);
}
void FlatShadowBlur11(PostEffectPass& p, const PostEffectRenderer& post) {
  FlatBlurTo(p, post, kFlatShadow1, kFlatShadowTemp);
}
// Adds kTempSmall2 as source slot 12 without setting output targets. On restore it binds the main
// scene, kMrtScene and the main depth, and clears them with the background colour and clear flags
// 7.
void ChangeMrt(PostEffectPass& p, const PostEffectRenderer& post) {
  p.output.AddSource(post.Color(kTempSmall2), 12);
  RestoreScene(p, post, kMainScene);
  p.restore.flags |= kBlockClear;
  p.restore.useBackgroundColor = 1;
  p.restore.clearFlags = 7;
}
// The background-only and the scene gradation passes differ only in the second write mask: 15
// here, 0 in GradationScene.
void Gradation(PostEffectPass& p, const PostEffectRenderer&) { WriteMasks(p, 7, 15); }
void GradationScene(PostEffectPass& p, const PostEffectRenderer&) { WriteMasks(p, 7, 0); }
void AlphaStencil(PostEffectPass& p, const PostEffectRenderer&) {
  // stateFlags is assigned, so stencil and camera culling are the only states this pass sets.
  p.stateFlags = kPassStateStencil | kPassStateCameraCulling;
}
void ColorBufferMask(PostEffectPass& p, const PostEffectRenderer&) {
  // The assignment must come before WriteMasks, which ORs its own flag into stateFlags.
  p.stateFlags = kPassStateStencil | kPassStateCameraCulling;
  WriteMasks(p, 7, 15);
}
void HudColorBufferMask(PostEffectPass& p, const PostEffectRenderer&) {
  p.stateFlags = kPassStateCameraCulling;
  WriteMasks(p, 15, 7);
}
// Takes kMainScene into kTmpScene. The scene passes after it read and write kTmpScene.
void EdgeDetect(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTmpScene, kMainScene);
}
// Exposes kMrtScene and kMainScene as sources 10 and 11, and restores with kTmpScene as the first
// colour target, so from here on the scene draws into kTmpScene.
void ChangeMrt2(PostEffectPass& p, const PostEffectRenderer& post) {
  p.output.AddSource(post.Color(kMrtScene), 10);
  p.output.AddSource(post.Color(kMainScene), 11);
  RestoreScene(p, post, kTmpScene);
}
// The depth-of-field chain shrinks in steps: kTmpScene to kTempHalf here, kTempHalf to kTempSmall0
// in SceneSmall1, and kTempSmall0 to kTempSmall2 in the filter. DofComposite then blends
// kTempSmall2 back over kTmpScene.
void SceneSmall0(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTempHalf, kTmpScene);
}
void SceneSmall1(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTempSmall0, kTempHalf);
}
void SceneSmallFilter(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTempSmall2, kTempSmall0);
}
// Source 1 adds kMrtScene beside the filtered small image. The result is alpha blended into
// kTmpScene with masks 7 and 0, and the restore keeps kTmpScene bound for the layers after it.
void DofComposite(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTmpScene, kTempSmall2);
  p.output.AddSource(post.Color(kMrtScene), 1);
  Blend(p, kBlendAlpha);
  WriteMasks(p, 7, 0);
  RestoreScene(p, post, kTmpScene);
}
// Reads kMainScene directly instead of the small chain, with kMrtScene as source 1, and alpha
// blends into kTmpScene with masks 15 and 0.
void DepthContrastComposite(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kTmpScene));
  p.output.AddSource(post.Color(kMainScene), 0);
  p.output.AddSource(post.Color(kMrtScene), 1);
  Blend(p, kBlendAlpha);
  WriteMasks(p, 15, 0);
  RestoreScene(p, post, kTmpScene);
}
// Binds two colour targets, kLowRez and kLowRezMrt, over kLowRezDepth, clears them to opaque black
// and reads kMrtScene.
void ColorToDepth23(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kLowRez), post.Depth(kLowRezDepth));
  p.output.color1 = post.Color(kLowRezMrt);
  Clear(p.output, kOpaqueBlack);
  p.output.AddSource(post.Color(kMrtScene), 0);
}
// Tests post.featureFlags, not the flags handed to the build. With the low-resolution bit set,
// kLowRezSmoke is bound with no clear flag; without it, it is cleared to opaque black.
void ColorToDepth24(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kLowRezSmoke), post.Depth(kLowRezDepth));
  if ((post.featureFlags & kFeatureLowRez) == 0) Clear(p.output, kOpaqueBlack);
  p.output.AddSource(post.Color(kMrtScene), 0);
}
// Sets no output targets of its own. It culls by camera and restores kTmpScene after the pass.
void LowRez(PostEffectPass& p, const PostEffectRenderer& post) {
  p.stateFlags = kPassStateCameraCulling;
  RestoreScene(p, post, kTmpScene);
}
// Characters write kVelocity0 here and effects write kVelocity1 in BlurVfx, both against
// kSmallDepth. MotionBlurSampling later reads both targets.
void BlurChara(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kVelocity0), post.Depth(kSmallDepth));
  Clear(p.output, 0x00808000u);
  p.stateFlags = kPassStateCameraCulling;
  RestoreScene(p, post, kTmpScene);
}
void BlurVfx(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kVelocity1), post.Depth(kSmallDepth));
  Clear(p.output, 0xFF808000u, 1);
  // Depth testing is on with writes off and cull mode 1, so effects are tested against the small
  // depth target without changing it.
  p.stateFlags = kPassStateDepth | kPassStateCull | kPassStateCameraCulling;
  p.zEnable = 1;
  p.zWrite = 0;
  p.cullMode = 1;
  RestoreScene(p, post, kTmpScene);
}
// Binds kVelocity1 with no clear flag and no depth target.
void RadialBlur(PostEffectPass& p, const PostEffectRenderer& post) {
  Output(p, post.Color(kVelocity1));
  RestoreScene(p, post, kTmpScene);
}
// The glare chain runs as follows. kLowRezMrt and kMrtScene go into kTempHalf, kTempHalf goes into
// kGlareOrigin, and four blurs run kGlareOrigin to kGlare0 to kGlare1 to kGlare2 to kGlare3.
// Add4Texture sums kGlare0 to kGlare3 back into kGlareOrigin, which GlareComposite adds over
// kTmpScene.
void AddMrtGlareLumi(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTempHalf, kLowRezMrt);
  p.output.AddSource(post.Color(kMrtScene), 1);
  Blend(p, kBlendOff);
  // kPassStateGlare is OR-ed in alongside the blend flag that Blend set.
  p.stateFlags |= kPassStateGlare;
}
void GlareSmall(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kGlareOrigin, kTempHalf);
}
void GlareBlur0(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kGlare0, kGlareOrigin);
}
void GlareBlur1(PostEffectPass& p, const PostEffectRenderer& post) { Filter(p, post, kGlare1, kGlare0); }
void GlareBlur2(PostEffectPass& p, const PostEffectRenderer& post) { Filter(p, post, kGlare2, kGlare1); }
void GlareBlur3(PostEffectPass& p, const PostEffectRenderer& post) { Filter(p, post, kGlare3, kGlare2); }
// Sources 0 to 3 are the four blur levels. The output reuses kGlareOrigin, which none of them
// reads.
void Add4Texture(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kGlareOrigin, kGlare0);
  p.output.AddSource(post.Color(kGlare1), 1);
  p.output.AddSource(post.Color(kGlare2), 2);
  p.output.AddSource(post.Color(kGlare3), 3);
}
void LowRezBlur(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kLowRezSmokeTemp, kLowRezSmoke);
}
// Composites the blurred smoke (source 0) with kLowRez (source 1) into kTmpScene.
void LowRezComposite(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTmpScene, kLowRezSmokeTemp);
  p.output.AddSource(post.Color(kLowRez), 1);
  Blend(p, 0x05220522u);
  WriteMasks(p, 7, 15);
}
void GlareComposite(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTmpScene, kGlareOrigin);
  Blend(p, kBlendAdditive);
  WriteMasks(p, 7, 15);
}
// The motion chain runs as follows. kTmpScene goes to kTempSmall0, is sampled with both velocity
// targets into kTempSmall1, and is filtered into kTempSmall2. NearBlur0 and NearBlur1 then pass it
// back and forth, and BlurComposite alpha blends kTempSmall2 over kTmpScene.
void MotionSmall(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTempSmall0, kTmpScene);
}
void MotionBlurSampling(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTempSmall1, kTempSmall0);
  p.output.AddSource(post.Color(kVelocity0), 1);
  p.output.AddSource(post.Color(kVelocity1), 2);
}
void PostSmallFilter(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTempSmall2, kTempSmall1);
}
void NearBlur0(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTempSmall1, kTempSmall2);
}
void NearBlur1(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTempSmall2, kTempSmall1);
}
void BlurComposite(PostEffectPass& p, const PostEffectRenderer& post) {
  Filter(p, post, kTmpScene, kTempSmall2);
  Blend(p, kBlendAlpha);
  WriteMasks(p, 7, 15);
}
// No targets, sources or states are set; its task's work is a draw hook.
void LensFlare(PostEffectPass&, const PostEffectRenderer&) {}
// The final pass binds the back buffer and reads kTmpScene, so OutputSize then uses the
// back-buffer size.
void ColorFilter(PostEffectPass& p, const PostEffectRenderer& post) {
  p.output.flags |= kBlockBindTargets;
  p.output.backBuffer = 1;
  p.output.AddSource(post.Color(kTmpScene), 0);
}
// Used by ChangeBlurGlarePrio, whose task remaps a layer role instead of drawing.
void None(PostEffectPass&, const PostEffectRenderer&) {}

// One row of a pass table: what AddSpec copies into a pass, plus the setup and feature bit that go
// with it.
struct PassSpec {
  const char* name;
  uint32_t taskKey;
  int32_t layer;
  uint32_t subpass;
  uint32_t feature;  // kAlways, or a bit that must be set
  Setup setup;
  TaskCallback callback = nullptr;  // null: the callback of the pass's name
};

// Rows are appended in table order, so within a layer and subpass the order here is the order the
// passes are added. The flat-shadow blur rows name their callbacks explicitly instead of relying
// on the name lookup.
const PassSpec kBackgroundPasses[] = {
    {"BgReflect", 0x2000100, 2, 0, kFeatureBgReflect, BgReflect},
    {"BgRefract", 0x2000200, 3, 0, kFeatureBgRefract, BgRefract},
    {"BgRefractBlur", 0x2000200, 4, 1, kFeatureBgRefract, BgRefractBlur},
    {"BgShadow", 0x2000300, 5, 1, kFeatureBgShadow, BgShadow},
    {"BgShadowBlur0", 0x2000300, 5, 1, kFeatureBgShadow, BgShadowBlur},
    {"CharaShadow", 0x2000400, 5, 1, kFeatureCharaShadow, CharaShadow},
    {"FlatShadow0", 0x2000600, 5, 3, kFeatureFlatShadow, FlatShadow0},
    {"FlatShadowBlur0_0", 0x2000600, 5, 3, kFeatureFlatShadow, FlatShadowBlur00, FlatShadowBlurTask},
    {"FlatShadowBlur0_1", 0x2000600, 5, 3, kFeatureFlatShadow, FlatShadowBlur01, FlatShadowConeTask},
    {"FlatShadow1", 0x2000600, 5, 3, kFeatureFlatShadow, FlatShadow1},
    {"FlatShadowBlur0_1", 0x2000600, 5, 3, kFeatureFlatShadow, FlatShadowBlur10, FlatShadowBlurTask},
    {"FlatShadowBlur1_1", 0x2000600, 5, 3, kFeatureFlatShadow, FlatShadowBlur11, FlatShadowConeTask},
};

// ChangeMRT is the only kAlways row here, so it is built even without kFeatureScene.
const PassSpec kScenePasses[] = {
    {"ChangeMRT", 0x2400000, 5, 10, kAlways, ChangeMrt},
    {"Gradation BgOnly", 0x4100000, 12, 12, kFeatureScene, Gradation},
    {"Alpha Stencil", 0x4100000, 14, 0, kFeatureScene, AlphaStencil},
    {"EdgeDetect", 0x6500000, 15, 0, kFeatureScene, EdgeDetect},
    {"ChangeMRT2", 0x6500000, 15, 10, kFeatureScene, ChangeMrt2},
    {"ColorBufferMask", 0x6700000, 16, 0, kFeatureScene, ColorBufferMask},
    {"SmallScene", 0x6700000, 17, 8, kFeatureScene, SceneSmall0},
    {"SmallScene", 0x6700000, 17, 8, kFeatureScene, SceneSmall1},
    {"SmallSceneFilter0", 0x6700000, 17, 8, kFeatureScene, SceneSmallFilter},
    {"DofComposite", 0x6700000, 17, 8, kFeatureScene, DofComposite},
    {"DepthContrastComposite", 0x6700000, 17, 8, kFeatureScene, DepthContrastComposite},
    {"Gradation", 0x6700000, 17, 12, kFeatureScene, GradationScene},
    {"ChangeBlurGlarePrio", 0x6800000, -1, 0, kFeatureScene, None},
    {"HUD ColorBufferMask", 0x6700000, 18, 0, kFeatureScene, HudColorBufferMask},
};

// Both "Color To Depth" rows are kAlways and build with any flags. The "Low Rez" rows after them
// need kFeatureLowRez.
const PassSpec kPostPasses[] = {
    {"Color To Depth", 0x2000010, 23, 0, kAlways, ColorToDepth23},
    {"Low Rez", 0x2000010, 23, 0, kFeatureLowRez, LowRez},
    {"Color To Depth", 0x2000010, 24, 0, kAlways, ColorToDepth24},
    {"Low Rez", 0x2000010, 24, 0, kFeatureLowRez, LowRez},
    {"BlurCharaObject", 0x8500000, 25, 1, kFeatureScene, BlurChara},
    {"BlurVfxObject", 0x8500001, 26, 0, kFeatureScene, BlurVfx},
    {"RadialBlur", 0x8500001, 26, 8, kFeatureScene, RadialBlur},
    {"AddMrtGlareLumi", 0x9000000, 27, 0, kFeatureScene, AddMrtGlareLumi},
    {"SmallScene", 0x9000000, 27, 0, kFeatureScene, GlareSmall},
    {"GlareBlur0", 0x9000000, 27, 1, kFeatureScene, GlareBlur0},
    {"GlareBlur1", 0x9000000, 27, 1, kFeatureScene, GlareBlur1},
    {"GlareBlur2", 0x9000000, 27, 1, kFeatureScene, GlareBlur2},
    {"GlareBlur3", 0x9000000, 27, 1, kFeatureScene, GlareBlur3},
    {"Add4Texture", 0x9000000, 27, 1, kFeatureScene, Add4Texture},
    {"LowRezBlur", 0x9100000, 28, 0, kFeatureScene, LowRezBlur},
    {"LowRezComposite", 0x9100000, 28, 0, kFeatureScene, LowRezComposite},
    {"GlareComposite", 0x9200000, 28, 0, kFeatureScene, GlareComposite},
    {"SmallScene", 0x9300000, 28, 0, kFeatureScene, MotionSmall},
    {"MotionBlurSampling", 0x9300000, 28, 0, kFeatureScene, MotionBlurSampling},
    {"SmallSceneFilter0", 0x9300000, 28, 0, kFeatureScene, PostSmallFilter},
    {"NearBlur0", 0x9500000, 28, 0, kFeatureScene, NearBlur0},
    {"NearBlur1", 0x9500000, 28, 0, kFeatureScene, NearBlur1},
    {"BlurComposite", 0x9500000, 28, 0, kFeatureScene, BlurComposite},
    {"LensFlare", 0x9600000, 28, 0, kFeatureScene, LensFlare},
    {"ColorFilter", 0x9700000, 29, 0, kFeatureScene, ColorFilter},
};

// Returns null when the renderer gives out no pass, and the caller then skips the setup. The
// callback is the row's own if it has one, otherwise whatever the lookup returns for its name.
PostEffectPass* AddSpec(PostEffectRenderer& post, const PassSpec& spec, TaskCallback (*lookup)(const char*)) {
  PostEffectPass* pass = post.AllocPass();
  if (pass == nullptr) return nullptr;
  pass->name = spec.name;
  pass->taskKey = spec.taskKey;
  pass->layer = spec.layer;
  pass->subpass = spec.subpass;
  pass->callback = spec.callback != nullptr ? spec.callback : lookup(spec.name);
  return pass;
}

// Example: flags holding only kFeatureBgShadow build BgShadow and BgShadowBlur0 from the
// background table. Flags of 0 give the scene table only ChangeMRT.
void BuildFrom(PostEffectRenderer& post, const PassSpec* specs, size_t count, uint32_t flags,
               TaskCallback (*lookup)(const char*)) {
  for (size_t i = 0; i < count; ++i) {
    const PassSpec& spec = specs[i];
    if (spec.feature != kAlways && (flags & spec.feature) == 0) continue;
    if (PostEffectPass* pass = AddSpec(post, spec, lookup)) spec.setup(*pass, post);
  }
}

}  // namespace

// Each build hands its own lookup. The scene and post lookups differ only in how they resolve
// "SmallScene" and "SmallSceneFilter0".
void PostEffectRenderer::BuildBackgroundPasses(uint32_t flags) {
  BuildFrom(*this, kBackgroundPasses, std::size(kBackgroundPasses), flags, PassCallbackFor);
}

void PostEffectRenderer::BuildScenePasses(uint32_t flags) {
  BuildFrom(*this, kScenePasses, std::size(kScenePasses), flags, ScenePassCallback);
}

void PostEffectRenderer::BuildPostPasses(uint32_t flags) {
  BuildFrom(*this, kPostPasses, std::size(kPostPasses), flags, PostPassCallback);
}

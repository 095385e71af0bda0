/*
 * Builds the ten built-in sprite filters and hands them to the sprite manager. Nine are image
 * filters sharing one class. On each evaluation, Attach points the sprite's technique at the plain
 * or MRT program. Around the draw, BeginDraw writes four derived values to the filter register,
 * binds a second texture for the stroke and can switch glare on; EndDraw switches glare off again.
 * The tenth filter plays a sound cue and adds nothing to the draw. The objects live in a
 * file-level table that Register fills and Unregister empties, so Get returns null before Register
 * and after Unregister.
 */
#include "graphics/2d/SpriteFilters.h"

#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteFilter.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderLibrary.h"
#include "sound/CueSheet.h"
#include "sound/SoundManager.h"

namespace {

// Selects the Values formula and the stroke-only steps; the four edge filters share kEdge and
// differ only in their programs.
enum class FilterKind { kStroke, kDirectional, kRadial, kTwist, kEdge, kGaussian };

// The sampler setting of stage 1 around a stroke: wrap, point, point, no mip.
void SetStrokeSampler(RenderContext& context) {
  // EndDraw repeats this call, so a stroke draw leaves stage 1 in the same setting BeginDraw gave
  // it.
  context.SetSamplerAddress(1, 1, 1);
  context.SetSamplerFilter(1, 1, 1, 0, 1);
}

// An image filter: a technique pair, and the register-136 values of its kind.
class ImageFilter : public SpriteFilter {
 public:
  ImageFilter(FilterKind kind, const char* plain, const char* mrt)
      : kind_(kind), plain_(plain), mrt_(mrt) {}

  void Attach(Sprite& sprite) override {
    // Program lookup by name happens once per filter object, at its first attach, and the indices
    // are kept for every later sprite.
    if (!looked_) {
      plainIndex_ = ShaderLibrary::Instance().FindProgram(plain_);
      mrtIndex_ = ShaderLibrary::Instance().FindProgram(mrt_);
      looked_ = true;
    }
    // Chosen again at every attach, so a sprite whose flags gain or lose kFilterUseMrt switches
    // program at its next evaluation.
    const bool mrt = (sprite.GetFilterParams().flags & kFilterUseMrt) != 0;
    sprite.GetRenderState().technique = static_cast<int16_t>(mrt ? mrtIndex_ : plainIndex_);
  }

  void BeginDraw(const Sprite& sprite, RenderCore& core) override {
    RenderContext& context = core.GetCurrentContext();
    const SpriteFilterParams& params = sprite.GetFilterParams();
    if (kind_ == FilterKind::kStroke) {
      SetStrokeSampler(context);
      // The second texture comes from the sprite's own texture list at secondTexture; with no
      // list, or no texture there, stage 1 is bound to 0.
      const TextureList* list = sprite.GetTextureList();
      const Texture* second = list != nullptr ? list->At(params.secondTexture) : nullptr;
      context.Writer().SetTexture(1, second != nullptr ? second->texture : 0);
    }
    float values[4];
    Values(sprite, values);
    context.Writer().SetPixelShaderConstantF(kFilterParamRegister, values, 1);
    // Only the stroke forces the glare colour, to white with zero alpha; other kinds upload
    // whatever colour the globals already hold. The switch goes into the globals as well as the
    // register, so both agree until EndDraw clears them.
    if ((params.flags & kFilterGlareSwitch) != 0) {
      GlobalShaderParams& globals = core.shaderParams;
      if (kind_ == FilterKind::kStroke) globals.glareColor = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
      globals.glareSwitch = 1;
      const int32_t on = 1;
      context.Writer().SetPixelShaderConstantB(kGlareSwitchRegister, &on);
      context.Writer().SetPixelShaderConstantF(kGlareColorRegister, &globals.glareColor.x, 1);
    }
  }

  void EndDraw(const Sprite& sprite, RenderCore& core) override {
    RenderContext& context = core.GetCurrentContext();
    if (kind_ == FilterKind::kStroke) SetStrokeSampler(context);
    // Clears only the switch; a glare colour written by a stroke stays in the globals.
    if ((sprite.GetFilterParams().flags & kFilterGlareSwitch) != 0) {
      core.shaderParams.glareSwitch = 0;
      const int32_t off = 0;
      context.Writer().SetPixelShaderConstantB(kGlareSwitchRegister, &off);
    }
  }

 private:
  // Blur and edge kinds divide p1 and p2 by the texture's stored size, using 1 when there is no
  // texture or the size is 0. With a 256-wide texture, p1 = 64 gives 0.25 for a blur and 64 / 256
  // / 256 for an edge. For a stroke, p1 = 128 gives 0.5 and p3 = 1 gives 256.
  void Values(const Sprite& sprite, float out[4]) const {
    const SpriteFilterParams& p = sprite.GetFilterParams();
    const Texture* texture = sprite.GetRenderState().texture;
    const float w = texture != nullptr && texture->storedWidth > 0 ? static_cast<float>(texture->storedWidth) : 1.0f;
    const float h = texture != nullptr && texture->storedHeight > 0 ? static_cast<float>(texture->storedHeight) : 1.0f;
    const float p1 = static_cast<float>(p.p1), p2 = static_cast<float>(p.p2), p3 = static_cast<float>(p.p3);
    switch (kind_) {
      case FilterKind::kStroke:
        out[0] = p1 / 256.0f, out[1] = p2 / 256.0f, out[2] = 257.0f - p3, out[3] = 0.0f;
        break;
      case FilterKind::kDirectional:
        out[0] = p1 / w, out[1] = p2 / h, out[2] = -p3 / 256.0f, out[3] = p3 / 256.0f;
        break;
      case FilterKind::kRadial:
        out[0] = p1 / w, out[1] = p2 / h, out[2] = -1.0f, out[3] = p3 / 256.0f;
        break;
      case FilterKind::kTwist:
        out[0] = p1 / w, out[1] = p2 / h, out[2] = -1.0f, out[3] = p3 * kDegreesToRadians;
        break;
      case FilterKind::kEdge:
        out[0] = p1 / w / 256.0f, out[1] = p2 / h / 256.0f, out[2] = p3 / 256.0f, out[3] = 0.0f;
        break;
      case FilterKind::kGaussian:
        // The Gaussian weight is offset by 1, so p3 = 0 gives 1 and p3 = 256 gives 2.
        out[0] = p1 / w / 256.0f, out[1] = p2 / h / 256.0f, out[2] = p3 / 256.0f + 1.0f;
        out[3] = 0.0f;
        break;
    }
  }

  FilterKind kind_;
  const char* plain_;
  const char* mrt_;
  bool looked_ = false;
  int32_t plainIndex_ = -1;
  int32_t mrtIndex_ = -1;
};

// Plays cue p1 of the common sheet on voice 9 at every evaluation that selects it.
class SoundTriggerFilter : public SpriteFilter {
 public:
  void Attach(Sprite& sprite) override {
    const int32_t cue = sprite.GetFilterParams().p1;
    const CueSheet* sheet = SoundManager::GetCueSheet(SoundManager::kCommonSoundSlot);
    // A missing common sheet, or a cue outside it, skips the play without notice.
    if (sheet == nullptr || cue < 0 || static_cast<uint32_t>(cue) >= sheet->GetNumCues()) return;
    SoundManager::PlayCue(kSoundTriggerVoice, SoundManager::kCommonSoundSlot, cue);
  }
  void BeginDraw(const Sprite&, RenderCore&) override {}
  void EndDraw(const Sprite&, RenderCore&) override {}
};

struct FilterEntry {
  int32_t id;
  FilterKind kind;
  const char* plain;
  const char* mrt;
};

// A row's position is its index in gFilters and in Get, and IdOf maps that index back to the row's
// id; index 9, past the table, is the sound trigger.
constexpr FilterEntry kImageFilters[] = {
    {kFilterStroke, FilterKind::kStroke, "SpriteStrokeT2", "MrtSpriteStrokeT2"},
    {kFilterDirectionalBlur, FilterKind::kDirectional, "SpriteDirBlur", "MrtSpriteDirBlur"},
    {kFilterRadialBlur, FilterKind::kRadial, "SpriteRadialBlur", "MrtSpriteRadialBlur"},
    {kFilterTwistBlur, FilterKind::kTwist, "SpriteTwistBlur", "MrtSpriteTwistBlur"},
    {kFilterSobelEdge, FilterKind::kEdge, "SpriteSobelEdge", "MrtSpriteSobelEdge"},
    {kFilterPrewittEdge, FilterKind::kEdge, "SpritePrewittEdge", "MrtSpritePrewittEdge"},
    {kFilterLaplacian4Edge, FilterKind::kEdge, "SpriteLaplacian4Edge", "MrtSpriteLaplacian4Edge"},
    {kFilterLaplacian8Edge, FilterKind::kEdge, "SpriteLaplacian8Edge", "MrtSpriteLaplacian8Edge"},
    {kFilterGaussianBlur, FilterKind::kGaussian, "SpriteGaussianBlur", "MrtSpriteGaussianBlur"},
};
// Nine table rows plus the sound trigger; the `i < 9` tests in IdOf and Register rely on this
// split.
constexpr int32_t kFilterCount = 10;

SpriteFilter* gFilters[kFilterCount] = {};

int32_t IdOf(int32_t index) { return index < 9 ? kImageFilters[index].id : kFilterSoundTrigger; }

}  // namespace

void SpriteFilters::Register() {
  SpriteManager& manager = SpriteManager::Instance();
  ScreenRect rect;
  manager.GetScreenRect(&rect);
  manager.SetScreenRect(&rect);
  SafeMargins margins;
  manager.GetSafeMargins(&margins);
  manager.SetSafeMargins(&margins);
  // Objects are created only for empty slots, so a second Register reuses the existing filters and
  // just registers them again. SetFilter ignores ids at or above the manager's slot count, so the
  // sound trigger (id 127) is registered only when Start allotted more than 127 slots.
  for (int32_t i = 0; i < kFilterCount; ++i) {
    if (gFilters[i] == nullptr) {
      if (i < 9) {
        gFilters[i] = new ImageFilter(kImageFilters[i].kind, kImageFilters[i].plain,
                                      kImageFilters[i].mrt);
      } else {
        gFilters[i] = new SoundTriggerFilter();
      }
    }
    manager.SetFilter(IdOf(i), gFilters[i]);
  }
}

void SpriteFilters::Unregister() {
  for (int32_t i = 0; i < kFilterCount; ++i) {
    // The slots are left null, so a later Register builds fresh objects.
    delete gFilters[i];
    gFilters[i] = nullptr;
    SpriteManager::Instance().SetFilter(IdOf(i), nullptr);
  }
}

// index is the position in gFilters, not the filter id: Get(9) is the sound trigger, whose id is
// 127.
SpriteFilter* SpriteFilters::Get(int32_t index) {
  return index >= 0 && index < kFilterCount ? gFilters[index] : nullptr;
}

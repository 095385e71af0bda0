/*
 * Animates one sprite of layout data. Reset loads keyframed tracks from the four optional groups
 * of the sprite's record, and Update advances each loaded track by the manager's frame step,
 * settles looping and the finished flag, and re-evaluates. Evaluate samples the tracks, builds the
 * transform handed to children, places the quad's four corners through the manager's top
 * transform, chooses texture, UVs, blend and technique, and attaches a filter. Sprites are taken
 * from and given back to the manager's pool, and they hold pointers into the layout data and
 * texture list they were given.
 */
#include "graphics/2d/Sprite.h"

#include <cmath>
#include <cstring>

#include "core/Fixed.h"
#include "core/PackedColor.h"
#include "graphics/2d/SpriteFilter.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderLibrary.h"

namespace {

// Values sampled from a track without keys; Evaluate also starts from these when the matching
// track is absent.
constexpr PositionValue kDefaultPosition = {0.0f, 0.0f, 0.0f, 1.0f, {}};
constexpr ScaleValue kDefaultScale = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, {}};
constexpr ColorValue kDefaultColor = {1.0f, 1.0f, 1.0f, 1.0f, 0, 1, {0.0f, 0.0f}};
constexpr TextureValue kDefaultTexture = {-1, 0, 1.0f, 0, 0.0f, 0.0f, 1.0f, 1.0f};
constexpr FilterValue kDefaultFilter = {0, 0, 0, 0, 1.0f, {}};

// Indexed by a colour key's blendKind; EvaluateTexture reads it only for kinds 0 to 3 and leaves
// the blend state unchanged otherwise.
constexpr PackedBlendState kBlendOfKind[] = {kBlendOff, kBlendAlpha, kBlendAdditive,
                                              kBlendSubtractive};
// Sampler codes that EvaluateTexture writes into the render state.
constexpr uint8_t kAddressWrap = 1;
constexpr uint8_t kAddressClamp = 3;
constexpr uint8_t kFilterPoint = 1;
constexpr uint8_t kFilterLinear = 2;

SpriteManager& Manager() { return SpriteManager::Instance(); }

// Key values lie at arbitrary offsets in the layout data, so memcpy copies them out rather than
// reading through a cast pointer, which would need aligned data.
template <typename T>
T ReadValue(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Lerp and Blend agree in exact arithmetic but round differently; position tracks use Lerp, all
// other tracks Blend.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
float Blend(float a, float b, float t) { return a * (1.0f - t) + b * t; }
float NonNegative(float v) { return v < 0.0f ? 0.0f : v; }

// Maps 0..1 to 0..255 by truncation: 0.5 gives 127.5, stored as 127; negatives and NaN give 0, and
// 1 or more gives 255.
uint32_t Channel(float v) {
  const float scaled = v * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // also NaN
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled);
}

// Only values strictly between the largest floats below ±2^31 are converted; anything else, NaN
// included, gives 0, so the cast never sees an out-of-range float. For example, 40000 frames ×
// 65536 exceeds the bound and yields 0.
int32_t TruncateToInt(float v) {
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return 0;
  return static_cast<int32_t>(v);
}

// Sampling helpers: the value of the current key, and of the next key with the fraction.
struct KeyPair {
  const uint8_t* current;
  const uint8_t* next;
  uint16_t mode;
  float t;
};

// Reads the key at track.index and the one after it; the next value is read even when the key's
// mode ignores it.
KeyPair PairOf(const SpriteTrack& track) {
  return KeyPair{track.Value(track.index), track.Value(track.index + 1),
                 track.Key(track.index).mode, track.Fraction()};
}

void SamplePositionTrack(const SpriteTrack& track, PositionValue* out) {
  if (track.keys == nullptr) {
    *out = kDefaultPosition;
    return;
  }
  const KeyPair pair = PairOf(track);
  const auto a = ReadValue<PositionValue>(pair.current);
  const auto b = ReadValue<PositionValue>(pair.next);
  // A mode other than linear or Catmull-Rom holds the current key's value until the next key.
  if (pair.mode == kKeyLinear) {
    *out = a;
    out->x = Lerp(a.x, b.x, pair.t);
    out->y = Lerp(a.y, b.y, pair.t);
    out->z = Lerp(a.z, b.z, pair.t);
    out->w = Lerp(a.w, b.w, pair.t);
  } else if (pair.mode == kKeyCatmullRom) {
    // Catmull-Rom also reads the keys before and after the pair as outer control points; w is not
    // interpolated but set to 1.
    const auto p0 = ReadValue<PositionValue>(track.Value(track.index - 1));
    const auto p3 = ReadValue<PositionValue>(track.Value(track.index + 2));
    *out = a;
    out->x = CatmullRom(p0.x, a.x, b.x, p3.x, pair.t);
    out->y = CatmullRom(p0.y, a.y, b.y, p3.y, pair.t);
    out->z = CatmullRom(p0.z, a.z, b.z, p3.z, pair.t);
    out->w = 1.0f;
  } else {
    *out = a;
  }
}

void SampleScaleTrack(const SpriteTrack& track, ScaleValue* out) {
  if (track.keys == nullptr) {
    *out = kDefaultScale;
    return;
  }
  const KeyPair pair = PairOf(track);
  const auto a = ReadValue<ScaleValue>(pair.current);
  *out = a;
  // Scale, colour, texture and filter tracks interpolate only in linear mode; every other mode,
  // Catmull-Rom included, holds the current key.
  if (pair.mode != kKeyLinear) return;
  const auto b = ReadValue<ScaleValue>(pair.next);
  out->positionScaleX = Blend(a.positionScaleX, b.positionScaleX, pair.t);
  out->positionScaleY = Blend(a.positionScaleY, b.positionScaleY, pair.t);
  out->sizeScaleX = Blend(a.sizeScaleX, b.sizeScaleX, pair.t);
  out->sizeScaleY = Blend(a.sizeScaleY, b.sizeScaleY, pair.t);
  out->rotation = Blend(a.rotation, b.rotation, pair.t);
}

void SampleColorTrack(const SpriteTrack& track, ColorValue* out) {
  if (track.keys == nullptr) {
    *out = kDefaultColor;
    return;
  }
  const KeyPair pair = PairOf(track);
  const auto a = ReadValue<ColorValue>(pair.current);
  *out = a;
  if (pair.mode != kKeyLinear) return;
  const auto b = ReadValue<ColorValue>(pair.next);
  // Channels are clamped at 0 from below only; values over 1 reach Channel, which saturates them
  // at 255.
  out->r = NonNegative(Blend(a.r, b.r, pair.t));
  out->g = NonNegative(Blend(a.g, b.g, pair.t));
  out->b = NonNegative(Blend(a.b, b.b, pair.t));
  out->a = NonNegative(Blend(a.a, b.a, pair.t));
  // The add colour is blended as a packed ARGB value rather than as four floats.
  PackedColor add(a.addColor);
  add.BlendToward(PackedColor(b.addColor), pair.t);
  out->addColor = add.Argb();
}

}  // namespace

// Packs ARGB with alpha in the top byte: (r 1, g 0.5, b 0, a 1) gives 0xFFFF7F00.
uint32_t PackColorChannels(float r, float g, float b, float a) {
  return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

// Uniform Catmull-Rom: t 0 gives p1 and t 1 gives p2, so the curve passes through the pair's own
// keys; at t 0.5 the weights are -1/16, 9/16, 9/16, -1/16.
float CatmullRom(float p0, float p1, float p2, float p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return p0 * (-t3 + 2.0f * t2 - t) / 2.0f + p1 * (3.0f * t3 - 5.0f * t2 + 2.0f) / 2.0f +
         p2 * (-3.0f * t3 + 4.0f * t2 + t) / 2.0f + p3 * (t3 - t2) / 2.0f;
}

// When SetRecord rejects the index, the sprite goes back to the pool and null is returned, as when
// the pool is empty.
Sprite* CreateSprite(const LayoutData* data, int32_t index, TextureList* textures) {
  Sprite* sprite = Manager().TakeSprite();
  if (sprite == nullptr) return nullptr;
  if (sprite->SetRecord(index, data) != kOk) {
    sprite->Release();
    return nullptr;
  }
  sprite->SetTextureList(textures);
  return sprite;
}

Sprite* CreateSpriteByName(const LayoutData* data, const char* name, TextureList* textures) {
  if (data == nullptr) return nullptr;
  // Whatever index FindSprite returns goes through SetRecord's range check.
  return CreateSprite(data, data->FindSprite(name), textures);
}

// Clears the record, data and tracks before giving the sprite back, so a later Take starts without
// a record; Update and Reset do nothing until SetRecord succeeds.
void Sprite::Release() {
  data_ = nullptr;
  record_ = nullptr;
  textures_ = nullptr;
  controlFlags_ = 0;
  stateFlags_ = 0;
  for (SpriteTrack& track : tracks_) track = SpriteTrack{};
  Manager().GiveSprite(this);
}

Sprite* Sprite::Clone() const {
  Sprite* copy = Manager().TakeSprite();
  if (copy == nullptr) return nullptr;
  // The assignment overwrites poolIndex, so the copy's own index is saved and put back; otherwise
  // Give would free the original's slot.
  const int32_t index = copy->poolIndex;
  *copy = *this;
  copy->poolIndex = index;
  return copy;
}

Result Sprite::SetRecordByName(const char* name, const LayoutData* data) {
  const LayoutData* use = data != nullptr ? data : data_;
  if (use == nullptr) return kErrBadData;
  return SetRecord(use->FindSprite(name), use);
}

// A null data keeps the current layout data. The call fails when there is no data or the index
// lies outside 0..SpriteCount-1, and a success fully resets the sprite.
Result Sprite::SetRecord(int32_t index, const LayoutData* data) {
  const LayoutData* use = data != nullptr ? data : data_;
  if (use == nullptr || index < 0 || index >= use->SpriteCount()) return kErrBadData;
  data_ = use;
  record_ = use->Sprite(index);
  Reset();
  return kOk;
}

// A track whose data has no key offset stays empty. Length and speed are 16.16 fixed point: a
// 30-frame track gets length 1966080 and speed 0x10000, which is 1.0.
void Sprite::LoadTrack(int32_t k, const EmsTrackHead& head, const EmsTrackData& data, bool loop) {
  if (data.keys == 0) return;
  SpriteTrack& track = tracks_[k];
  track.keys = data_->At(data.keys);
  track.values = data_->At(data.values);
  track.keyCount = head.keyCount;
  track.frame = 0;
  track.length = head.length * 65536;
  track.speed = 0x10000;
  track.index = 0;
  track.endCount = 0;
  track.loop = loop ? 1 : 0;
  stateFlags_ |= kSpriteTrackPresent << k;
}

// Groups 0 and 1 each hold two tracks, group 2 the three child tracks and group 3 the filter; a
// zero group offset means the group is absent. Bit t of a group's flags makes track t loop.
void Sprite::LoadTracks() {
  const int32_t pairTracks[2][2] = {{kTrackScale, kTrackPosition}, {kTrackTexture, kTrackColor}};
  for (int g = 0; g < 2; ++g) {
    if (record_->groups[g] == 0) continue;
    const auto group = ReadValue<EmsPairGroup>(data_->At(record_->groups[g]));
    for (int t = 0; t < 2; ++t) {
      LoadTrack(pairTracks[g][t], group.heads[t], group.data[t], (group.flags >> t & 1) != 0);
    }
  }
  if (record_->groups[2] != 0) {
    const auto group = ReadValue<EmsChildGroup>(data_->At(record_->groups[2]));
    const int32_t childTracks[3] = {kTrackChildScale, kTrackChildPosition, kTrackChildColor};
    const uint32_t copyBits[3] = {kSpriteCopyScale, kSpriteCopyPosition, kSpriteCopyColor};
    for (int t = 0; t < 3; ++t) {
      // Bits 3 to 5 mark a child track that copies the sprite's own value: no keys are loaded, but
      // both its present bit and its copy bit are set, so Evaluate samples the sprite's own track
      // and passes that value to the child transform.
      if ((group.flags >> (3 + t) & 1) != 0) {
        stateFlags_ |= copyBits[t] | kSpriteTrackPresent << childTracks[t];
      } else {
        LoadTrack(childTracks[t], group.heads[t], group.data[t], (group.flags >> t & 1) != 0);
      }
    }
  }
  if (record_->groups[3] != 0) {
    const auto group = ReadValue<EmsFilterGroup>(data_->At(record_->groups[3]));
    LoadTrack(kTrackFilter, group.head, group.data, (group.flags & 1) != 0);
  }
}

// Tracks are reloaded and the sprite is made visible before Evaluate, so the first quad is built;
// a record whose rect is all zeros is hidden only afterwards, keeping the child transform and
// filter evaluated.
void Sprite::Reset() {
  if (record_ == nullptr) return;
  controlFlags_ = record_->flags;
  stateFlags_ = kSpriteVisible;
  for (SpriteTrack& track : tracks_) track = SpriteTrack{};
  LoadTracks();
  childTransform_.Reset();
  // One technique per sprite kind, taken from the manager's defaults; SetTechnique changes them
  // later.
  for (int32_t k = 0; k < 3; ++k) {
    techniques_[k] = static_cast<int16_t>(Manager().GetDefaultTechnique(k));
  }
  filter_ = SpriteFilterParams{};
  Evaluate();
  if (record_->rect[0] == 0.0f && record_->rect[1] == 0.0f && record_->rect[2] == 0.0f &&
      record_->rect[3] == 0.0f) {
    stateFlags_ &= ~kSpriteVisible;
  }
}

void Sprite::Update() {
  if (record_ == nullptr) return;
  // A paused sprite does not advance but still recomputes finished and is re-evaluated, so changes
  // to the top transform still move it.
  if ((controlFlags_ & kSpritePaused) == 0) {
    const int32_t step = Manager().GetFrameStepFixed();
    for (SpriteTrack& track : tracks_) {
      if (track.keys != nullptr) track.Advance(step);
    }
  }
  bool allEnded = true;
  // Every track, loaded or not, takes part in this test.
  for (const SpriteTrack& track : tracks_) allEnded = allEnded && track.endCount != 0;
  if (allEnded) {
    if ((controlFlags_ & kSpriteLoop) != 0) {
      for (SpriteTrack& track : tracks_) {
        // Looping wraps each loaded track back by the record's length, so the same phase
        // continues: frame 32 of a 30-frame record becomes 2.
        if (track.keys != nullptr) track.frame = FixedSubWrap(track.frame, FixedFromInt(RecordLength()));
      }
      stateFlags_ &= ~kSpriteFinished;
    } else {
      stateFlags_ |= kSpriteFinished;
    }
  } else {
    stateFlags_ &= ~kSpriteFinished;
  }
  // Each track then wraps or clamps its frame and searches its current key, which PairOf reads
  // when Evaluate samples.
  for (SpriteTrack& track : tracks_) {
    if (track.keys == nullptr) continue;
    track.LoopOrClamp();
    track.SearchKey();
  }
  Evaluate();
}

void Sprite::Draw(RenderCore& core) {
  SpriteManager& manager = Manager();
  manager.Begin2D(core);
  // Draws only this sprite inside its own Begin2D/End2D pair; the state is applied first, and a
  // copy of it is passed to DrawSingle as the previous state.
  manager.ApplyState(core, state_);
  SpriteRenderState previous = state_;
  manager.DrawSingle(core, *this, &previous);
  manager.End2D(core);
}

// A track is sampled only when it is present or copied; otherwise the defaults stand. The child
// transform is built before the quad, and the quad only for visible sprites, so a hidden sprite
// keeps its last quad and texture state.
void Sprite::Evaluate() {
  const bool positionSampled =
      (stateFlags_ & (kSpriteTrackPresent << kTrackPosition | kSpriteCopyPosition)) != 0;
  const bool scaleSampled =
      (stateFlags_ & (kSpriteTrackPresent << kTrackScale | kSpriteCopyScale)) != 0;
  const bool colorSampled =
      (stateFlags_ & (kSpriteTrackPresent << kTrackColor | kSpriteCopyColor)) != 0;
  PositionValue position = kDefaultPosition;
  ScaleValue scale = kDefaultScale;
  ColorValue color = kDefaultColor;
  if (positionSampled) SamplePosition(&position);
  if (scaleSampled) SampleScale(&scale);
  if (colorSampled) SampleColor(&color);
  constexpr uint32_t kChildBits = kSpriteTrackPresent << kTrackChildPosition |
                                  kSpriteTrackPresent << kTrackChildScale |
                                  kSpriteTrackPresent << kTrackChildColor | kSpriteCopyPosition |
                                  kSpriteCopyScale | kSpriteCopyColor;
  if ((stateFlags_ & kChildBits) != 0) EvaluateChildTransform(position, scale, color);
  if ((stateFlags_ & kSpriteVisible) != 0) EvaluateQuad(position, scale, color);
  if ((stateFlags_ & (kSpriteTrackPresent << kTrackFilter)) != 0) EvaluateFilter();
}

void Sprite::EvaluateChildTransform(const PositionValue& position, const ScaleValue& scale,
                                    const ColorValue& color) {
  PositionValue childPosition = position;
  ScaleValue childScale = scale;
  ColorValue childColor = color;
  if ((stateFlags_ & kSpriteCopyPosition) == 0) SampleChildPosition(&childPosition);
  if ((stateFlags_ & kSpriteCopyScale) == 0) SampleChildScale(&childScale);
  if ((stateFlags_ & kSpriteCopyColor) == 0) SampleChildColor(&childColor);
  SpriteTransform& t = childTransform_;
  t.x = childPosition.x;
  t.y = childPosition.y;
  t.z = childPosition.z;
  t.positionScaleX = childScale.positionScaleX;
  t.positionScaleY = childScale.positionScaleY;
  t.sizeScaleX = childScale.sizeScaleX;
  t.sizeScaleY = childScale.sizeScaleY;
  t.rotation = childScale.rotation;
  t.r = childColor.r;
  t.g = childColor.g;
  t.b = childColor.b;
  t.a = childColor.a;
  t.addColor = childColor.addColor;
}

// The position goes through the manager's top transform. Size and rotation multiply and add to the
// top's unless its flags replace or ignore them. Colour is handled the same way, with add colours
// combined saturated.
void Sprite::EvaluateQuad(const PositionValue& position, const ScaleValue& scale,
                          const ColorValue& color) {
  const SpriteTransform& top = Manager().TopTransform();
  float x = position.x, y = position.y, z = position.z;
  top.Apply(&x, &y, &z);
  float sizeX = scale.sizeScaleX, sizeY = scale.sizeScaleY, rotation = scale.rotation;
  if ((top.flags & kTransformNoScale) == 0) {
    if ((top.flags & kTransformReplaceScale) != 0) {
      sizeX = top.sizeScaleX;
      sizeY = top.sizeScaleY;
      rotation = top.rotation;
    } else {
      sizeX *= top.sizeScaleX;
      sizeY *= top.sizeScaleY;
      rotation += top.rotation;
    }
  }
  float r = color.r, g = color.g, b = color.b, a = color.a;
  uint32_t add = color.addColor;
  if ((top.flags & kTransformNoColor) == 0) {
    if ((top.flags & kTransformReplaceColor) != 0) {
      r = top.r;
      g = top.g;
      b = top.b;
      a = top.a;
      add = top.addColor;
    } else {
      r *= top.r;
      g *= top.g;
      b *= top.b;
      a *= top.a;
      add = AddColorSaturated(add, top.addColor);
    }
  }
  // Corners come from the record rect scaled by size, then pass through RotateDegrees and are
  // offset to the position; rect (-16, -8, 16, 8) at size 2 gives corners at ±32, ±16. The order
  // is left-top, right-top, left-bottom, right-bottom.
  const float left = record_->rect[0] * sizeX, top_ = record_->rect[1] * sizeY;
  const float right = record_->rect[2] * sizeX, bottom = record_->rect[3] * sizeY;
  const float corners[4][2] = {{left, top_}, {right, top_}, {left, bottom}, {right, bottom}};
  const uint32_t packed = PackColorChannels(r, g, b, a);
  for (int i = 0; i < 4; ++i) {
    float cx = corners[i][0], cy = corners[i][1];
    RotateDegrees(rotation, &cx, &cy);
    quad_[i].x = x + cx;
    quad_[i].y = y + cy;
    quad_[i].z = 0.0f;
    quad_[i].color = packed;
    quad_[i].addColor = add;
  }
  screenX_ = x;
  screenY_ = y;
  // Depth in 16.16 truncated: z 0.5 gives 32768, and an out-of-range z gives 0.
  depthKey_ = TruncateToInt(z * 65536.0f);
  EvaluateTexture(color);
}

void Sprite::EvaluateTexture(const ColorValue& color) {
  TextureValue texture;
  SampleTexture(&texture);
  const bool knownBlend = color.blendKind >= 0 && color.blendKind <= 3;
  const Texture* entry = nullptr;
  if (texture.index >= 0 && textures_ != nullptr && texture.index < textures_->Count()) {
    entry = textures_->At(texture.index);
  }
  if (knownBlend) state_.blend = kBlendOfKind[color.blendKind];
  // Without a usable texture (negative index, no list, or index at or past Count) the quad uses
  // the fill technique and UVs 0..1 across the corners; the sampler fields keep their last values.
  if (entry == nullptr) {
    state_.texture = nullptr;
    state_.technique = techniques_[kSpriteKindFill];
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      quad_[i].u = uv[i][0];
      quad_[i].v = uv[i][1];
    }
    return;
  }
  // Key UVs are in texels and are divided by the stored size: u0 32 on a 256-wide texture gives
  // 0.125. Stored sizes of zero or less count as 1.
  const float w = entry->storedWidth > 0 ? static_cast<float>(entry->storedWidth) : 1.0f;
  const float h = entry->storedHeight > 0 ? static_cast<float>(entry->storedHeight) : 1.0f;
  const float us[2] = {texture.u0 / w, texture.u1 / w};
  const float vs[2] = {texture.v0 / h, texture.v1 / h};
  // Bit 0 of the corner index selects u, and bit 1 selects v, matching the corner order.
  for (int i = 0; i < 4; ++i) {
    quad_[i].u = us[i & 1];
    quad_[i].v = vs[i >> 1];
  }
  state_.texture = entry;
  // Address bit 2 clamps U and bit 1 clamps V. Filter bits 2 and 1 choose point sampling for min
  // and mag; mipFilter stays 0 unless bit 8 is set, and bit 4 then chooses point.
  state_.addressU = (texture.addressFlags & 2) != 0 ? kAddressClamp : kAddressWrap;
  state_.addressV = (texture.addressFlags & 1) != 0 ? kAddressClamp : kAddressWrap;
  state_.minFilter = (texture.filterFlags & 2) != 0 ? kFilterPoint : kFilterLinear;
  state_.magFilter = (texture.filterFlags & 1) != 0 ? kFilterPoint : kFilterLinear;
  if ((texture.filterFlags & 8) == 0) {
    state_.mipFilter = 0;
  } else {
    state_.mipFilter = (texture.filterFlags & 4) != 0 ? kFilterPoint : kFilterLinear;
  }
  state_.technique = techniques_[kSpriteKindTextured];
}

void Sprite::EvaluateFilter() {
  FilterValue value;
  SampleFilter(&value);
  // Parameters are stored even when the manager has no filter for the id; the filtered flag
  // follows the lookup, and a found filter is attached on every evaluation.
  filter_.id = value.id;
  filter_.p1 = value.p1;
  filter_.p2 = value.p2;
  filter_.p3 = value.p3;
  if (SpriteFilter* filter = Manager().GetFilter(value.id)) {
    stateFlags_ |= kSpriteFiltered;
    filter->Attach(*this);
  } else {
    stateFlags_ &= ~kSpriteFiltered;
  }
}

void Sprite::SetTechniqueByName(const char* name, int32_t kind) {
  SetTechnique(ShaderLibrary::Instance().FindProgram(name), kind);
}

void Sprite::SetTechnique(int32_t technique, int32_t kind) {
  // Kinds outside 0..2 are ignored.
  if (kind >= 0 && kind < 3) techniques_[kind] = static_cast<int16_t>(technique);
}

void Sprite::AddFrame(int32_t delta) {
  // The delta is 16.16 and goes to every track, loaded or not, by wrapping addition; the key
  // search waits for the next Update.
  for (SpriteTrack& track : tracks_) track.frame = FixedAddWrap(track.frame, delta);
}

void Sprite::AddFrameRatio(float ratio) {
  // The ratio is of the record length: 0.5 of a 60-frame record adds 30 × 65536.
  AddFrame(TruncateToInt(ratio * static_cast<float>(RecordLength()) * 65536.0f));
}

void Sprite::SetFrame(int32_t frame) {
  // The frame is 16.16 and is stored raw; Update's LoopOrClamp and SearchKey bring it into range.
  for (SpriteTrack& track : tracks_) track.frame = frame;
}

void Sprite::SetFrameRatio(float ratio) {
  SetFrame(TruncateToInt(ratio * static_cast<float>(RecordLength()) * 65536.0f));
}

// Frame counts and speeds from floats: values beyond the 16.16 range give 0, as the ratios do.
void Sprite::AddFrameFloat(float frames) { AddFrame(TruncateToInt(frames * 65536.0f)); }
void Sprite::SetFrameFloat(float frames) { SetFrame(TruncateToInt(frames * 65536.0f)); }
void Sprite::SetSpeedFloat(float speed) { SetSpeed(TruncateToInt(speed * 65536.0f)); }

void Sprite::SetSpeed(int32_t speed) {
  for (SpriteTrack& track : tracks_) track.speed = speed;
}

// Gives the speed that plays the record in `frames` frames: 60 frames over 120 gives 60 × 65536 /
// 120 = 32768, half speed. Zero is ignored, and the 64-bit product cannot overflow.
void Sprite::SetDuration(int32_t frames) {
  if (frames == 0) return;
  SetSpeed(static_cast<int32_t>(int64_t{RecordLength()} * 65536 / frames));
}

// Merges childTransform_ into the manager's top transform through Combine, so children evaluated
// afterwards sit under this sprite.
void Sprite::CombineTransform() { Manager().TopTransform().Combine(childTransform_); }

void Sprite::SamplePosition(PositionValue* out) const {
  SamplePositionTrack(tracks_[kTrackPosition], out);
}
void Sprite::SampleScale(ScaleValue* out) const { SampleScaleTrack(tracks_[kTrackScale], out); }
void Sprite::SampleColor(ColorValue* out) const { SampleColorTrack(tracks_[kTrackColor], out); }
void Sprite::SampleChildPosition(PositionValue* out) const {
  SamplePositionTrack(tracks_[kTrackChildPosition], out);
}
void Sprite::SampleChildScale(ScaleValue* out) const {
  SampleScaleTrack(tracks_[kTrackChildScale], out);
}
void Sprite::SampleChildColor(ColorValue* out) const {
  SampleColorTrack(tracks_[kTrackChildColor], out);
}

void Sprite::SampleTexture(TextureValue* out) const {
  const SpriteTrack& track = tracks_[kTrackTexture];
  if (track.keys == nullptr) {
    *out = kDefaultTexture;
    return;
  }
  const KeyPair pair = PairOf(track);
  const auto a = ReadValue<TextureValue>(pair.current);
  *out = a;
  // Only the UVs interpolate; the index and the address and filter flags come from the current
  // key.
  if (pair.mode != kKeyLinear) return;
  const auto b = ReadValue<TextureValue>(pair.next);
  out->u0 = Blend(a.u0, b.u0, pair.t);
  out->v0 = Blend(a.v0, b.v0, pair.t);
  out->u1 = Blend(a.u1, b.u1, pair.t);
  out->v1 = Blend(a.v1, b.v1, pair.t);
}

void Sprite::SampleFilter(FilterValue* out) const {
  const SpriteTrack& track = tracks_[kTrackFilter];
  if (track.keys == nullptr) {
    *out = kDefaultFilter;
    return;
  }
  const KeyPair pair = PairOf(track);
  const auto a = ReadValue<FilterValue>(pair.current);
  *out = a;
  if (pair.mode != kKeyLinear) return;
  const auto b = ReadValue<FilterValue>(pair.next);
  // Integer parameters blend as floats and truncate: p1 going from 0 to 10 at t 0.55 gives 5.5,
  // stored as 5. The id always comes from the current key.
  out->p1 = TruncateToInt(Blend(static_cast<float>(a.p1), static_cast<float>(b.p1), pair.t));
  out->p2 = TruncateToInt(Blend(static_cast<float>(a.p2), static_cast<float>(b.p2), pair.t));
  out->p3 = TruncateToInt(Blend(static_cast<float>(a.p3), static_cast<float>(b.p3), pair.t));
}

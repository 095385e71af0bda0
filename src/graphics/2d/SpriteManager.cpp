/*
 * Holds the shared state of the 2D system: the sprite, node and list-entry pools, the transform
 * stack, the filter table indexed by id, the draw array and the screen projection. Start sizes
 * each table as a power of two, and Stop frees them. The screen rectangle and safe margins feed
 * the projection and the anchor values. Each frame, sprites are appended to the draw array and
 * SortDraw orders them by depth or texture. DrawBatch opens 2D rendering, draws runs of
 * equal-state sprites as one stitched strip, draws filtered or state-changing sprites singly, then
 * closes 2D rendering and empties the array.
 */
#include "graphics/2d/SpriteManager.h"

#include <new>

#include "graphics/2d/SpriteFilter.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/Texture.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/system/ProgramEnding.h"
#include "platform/video/RenderStates.h"

namespace {

// Looked up by name for kinds 0..2 only when no override is set for that kind.
constexpr const char* kDefaultTechniqueNames[3] = {"Sprite", "SpriteFillColor", "SpriteLine"};
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullCounterClockwise = 3;

void RecordState(RenderContext& context, uint32_t state, uint32_t value) {
  context.Writer().SetRenderState(state, value);
}

}  // namespace

SpriteManager& SpriteManager::Instance() {
  static SpriteManager manager;
  return manager;
}

SpriteManager::SpriteManager() {
  Mat44Identity(projection_);
  SetScreenRect(nullptr);
}

SpriteManager::~SpriteManager() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Stop();
}

void SpriteManager::Start(const SpriteManagerConfig* config) {
  // Stop runs first, so calling Start again frees the old pools and tables before building new
  // ones.
  Stop();
  const SpriteManagerConfig use = config != nullptr ? *config : SpriteManagerConfig{};
  started_ = 1;
  sprites_.Create(use.sprites);
  nodes_.Create(use.layoutNodes);
  entries_.Create(use.listEntries);
  // Config sizes are exponents: a transforms value of 5 gives 32 slots.
  transformCapacity_ = 1 << use.transforms;
  transforms_ = new (std::nothrow) SpriteTransform[transformCapacity_];
  filterSlots_ = 1 << use.filterSlots;
  filters_ = new (std::nothrow) SpriteFilter*[filterSlots_]();
  drawCapacity_ = 1 << use.drawArray;
  drawArray_ = new (std::nothrow) Sprite*[drawCapacity_];
  drawScratch_ = new (std::nothrow) Sprite*[drawCapacity_];
  // A strip of n sprites holds 6n - 2 vertices.
  stripVertices_ = new (std::nothrow) SpriteVertex[6 * drawCapacity_];
  // A failed allocation sets that capacity to 0. PushTransform then falls back to bottom_,
  // GetFilter returns null and AppendToDraw refuses sprites.
  if (transforms_ == nullptr) transformCapacity_ = 0;
  if (filters_ == nullptr) filterSlots_ = 0;
  if (drawArray_ == nullptr || drawScratch_ == nullptr || stripVertices_ == nullptr) {
    drawCapacity_ = 0;
  }
  transformCount_ = 0;
  transformOverflow_ = 0;
  drawCount_ = 0;
  // Slot 0 is the root level, which PopTransform never removes.
  if (transformCapacity_ > 0) transformCount_ = 1;
  SetScreenRect(nullptr);
  SetSafeMargins(nullptr);
  SetFrameStep(1.0f);
  SetDepthState(nullptr);
  SetAlphaTestState(nullptr);
  // Clearing every override makes GetDefaultTechnique fall back to the programs named in
  // kDefaultTechniqueNames.
  for (int32_t kind = 0; kind < 3; ++kind) SetDefaultTechnique(-1, kind);
}

void SpriteManager::FreeTables() {
  delete[] transforms_;
  delete[] filters_;
  delete[] drawArray_;
  delete[] drawScratch_;
  delete[] stripVertices_;
  transforms_ = nullptr;
  filters_ = nullptr;
  drawArray_ = nullptr;
  drawScratch_ = nullptr;
  stripVertices_ = nullptr;
  transformCapacity_ = transformCount_ = transformOverflow_ = 0;
  filterSlots_ = drawCapacity_ = drawCount_ = 0;
}

void SpriteManager::Stop() {
  sprites_.Release();
  nodes_.Release();
  entries_.Release();
  FreeTables();
  // Forces the default programs to be looked up again after the next Start.
  techniquesLooked_ = 0;
  started_ = 0;
}

float SpriteManager::GetFrameStep() const {
  // Splits the 16.16 step into its whole and fraction parts; the fraction is scaled so that 0xFFFF
  // maps to about 1. A step of 0x18000 gives 1 + 0x8000 x 0.0000152590, which is about 1.5.
  return static_cast<float>(frameStep_ >> 16) +
         static_cast<float>(frameStep_ & 0xFFFF) * 0.000015259022f;
}

int32_t SpriteManager::GetDefaultTechnique(int32_t kind) {
  if (kind < 0 || kind > 2) return -1;
  if (techniqueOverride_[kind] >= 0) return techniqueOverride_[kind];
  if (!techniquesLooked_) {
    for (int32_t k = 0; k < 3; ++k) {
      techniqueIndex_[k] = ShaderLibrary::Instance().FindProgram(kDefaultTechniqueNames[k]);
    }
    techniquesLooked_ = 1;
  }
  return techniqueIndex_[kind];
}

void SpriteManager::GetPoolStats(SpritePoolStats* out) const {
  *out = SpritePoolStats{sprites_.Capacity(), nodes_.Capacity(), entries_.Capacity(),
                         drawCapacity_,       transformCapacity_, filterSlots_,
                         sprites_.InUse(),    nodes_.InUse(),     entries_.InUse()};
}

SpriteFilter* SpriteManager::GetFilter(int32_t id) const {
  // The unsigned compare also rejects negative ids: -1, the default filter id of a sprite, becomes
  // 0xFFFFFFFF and gets null.
  if (filters_ == nullptr || static_cast<uint32_t>(id) >= static_cast<uint32_t>(filterSlots_)) {
    return nullptr;
  }
  return filters_[id];
}

void SpriteManager::SetScreenRect(const ScreenRect* rect) {
  screen_ = rect != nullptr ? *rect : ScreenRect{};
  Mat44Identity(projection_);
  // Together, these terms map a point to clip space as 2(x + offsetX) / width - 1 and 1 - 2(y +
  // offsetY) / height, so y grows downward. With width 1280 and no offset, x = 0 lands at -1 and x
  // = 1280 at +1.
  projection_.m[0][0] = 2.0f / screen_.width;
  projection_.m[1][1] = -2.0f / screen_.height;
  projection_.m[0][3] = screen_.offsetX * 2.0f / screen_.width - 1.0f;
  projection_.m[1][3] = 1.0f - screen_.offsetY * 2.0f / screen_.height;
  RecomputeAnchors();
}

void SpriteManager::SetScreenForDisplay(uint32_t width, uint32_t height) {
  // A zero size leaves the screen unchanged.
  if (width == 0 || height == 0) return;
  ScreenRect rect;
  rect.height = 720.0f;
  // Only an exact 4:3 display, where width x 3 equals height x 4, gets the 960-wide screen; every
  // other display gets 1280 x 720. For 640 x 480 the offsets are 0.5 x 960 / 640 = 0.75 on both
  // axes, half a display pixel in screen units.
  rect.width = width * 3 == height * 4 ? 960.0f : 1280.0f;
  rect.offsetX = 0.5f * rect.width / static_cast<float>(width);
  rect.offsetY = 0.5f * rect.height / static_cast<float>(height);
  SetScreenRect(&rect);
}

void SpriteManager::SetSafeMargins(const SafeMargins* margins) {
  margins_ = margins != nullptr ? *margins : SafeMargins{};
  RecomputeAnchors();
}

void SpriteManager::RecomputeAnchors() {
  // The anchors are the screen edges moved by the margins. Width 1280 with left and right margins
  // of 32 gives left -32, right 1248 and centre 608.
  anchorLeft_ = -margins_.left;
  anchorTop_ = -margins_.top;
  anchorRight_ = screen_.width - margins_.right;
  anchorBottom_ = screen_.height - margins_.bottom;
  anchorCentreX_ = (anchorRight_ + anchorLeft_) / 2.0f;
  anchorCentreY_ = (anchorBottom_ + anchorTop_) / 2.0f;
}

void SpriteManager::SetFrameStep(float frames) {
  // Truncates toward zero: a third of a frame gives 21845 (0x5555).
  frameStep_ = static_cast<int32_t>(frames * 65536.0f);
}

void SpriteManager::SetDefaultTechniqueByName(const char* name, int32_t kind) {
  SetDefaultTechnique(ShaderLibrary::Instance().FindProgram(name), kind);
}

void SpriteManager::SetDefaultTechnique(int32_t technique, int32_t kind) {
  if (kind >= 0 && kind < 3) techniqueOverride_[kind] = technique;
}

void SpriteManager::SetDepthState(const SpriteDepthState* state) {
  depth_ = state != nullptr ? *state : SpriteDepthState{};
}

void SpriteManager::SetAlphaTestState(const SpriteAlphaTestState* state) {
  alphaTest_ = state != nullptr ? *state : SpriteAlphaTestState{};
}

void SpriteManager::SetFilter(int32_t id, SpriteFilter* filter) {
  if (filters_ == nullptr || static_cast<uint32_t>(id) >= static_cast<uint32_t>(filterSlots_)) return;
  filters_[id] = filter;
}

SpriteTransform& SpriteManager::PushTransform() {
  // Without a stack, every push returns the same bottom_ transform and is not counted.
  if (transformCount_ == 0) return bottom_;
  // When the stack is full, the push is only counted and returns the current top itself instead of
  // a copy. PopTransform undoes these counts first, so pushes and pops still pair up.
  if (transformCount_ >= transformCapacity_) {
    ++transformOverflow_;
    return TopTransform();
  }
  // A new level starts as a copy of its parent, so the caller combines its own transform into the
  // inherited one.
  transforms_[transformCount_] = transforms_[transformCount_ - 1];
  ++transformCount_;
  return TopTransform();
}

void SpriteManager::PopTransform() {
  if (transformOverflow_ > 0) {
    --transformOverflow_;
    return;
  }
  // The root level is never popped.
  if (transformCount_ > 1) --transformCount_;
}

void SpriteManager::Begin2D(RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  inside2D_ = 1;
  // Each setting goes into both the context's cached state and the recorded stream, so the two
  // stay in step. Culling is turned off so quads of either winding are drawn.
  context.state.zEnable = static_cast<uint32_t>(depth_.enable);
  context.state.zWriteEnable = static_cast<uint32_t>(depth_.writeEnable);
  context.state.zFunc = static_cast<uint32_t>(depth_.function);
  context.state.alphaTestEnable = static_cast<uint32_t>(alphaTest_.enable);
  context.state.alphaFunc = static_cast<uint32_t>(alphaTest_.function);
  context.state.alphaRef = static_cast<uint32_t>(alphaTest_.reference);
  context.state.cullMode = kCullNone;
  RecordState(context, platform::kRsZEnable, context.state.zEnable);
  RecordState(context, platform::kRsZWriteEnable, context.state.zWriteEnable);
  RecordState(context, platform::kRsZFunc, context.state.zFunc);
  RecordState(context, platform::kRsAlphaTestEnable, context.state.alphaTestEnable);
  RecordState(context, platform::kRsAlphaFunc, context.state.alphaFunc);
  RecordState(context, platform::kRsAlphaRef, context.state.alphaRef);
  RecordState(context, platform::kRsCullMode, kCullNone);
  VertexDeclarationTable::Instance().Bind(kSpriteVertexDeclaration, core);
  // The projection goes to vertex constants 0..3, rows m[0] to m[3].
  context.Writer().SetVertexShaderConstantF(0, &projection_.m[0][0], 4);
}

void SpriteManager::End2D(RenderCore& core) {
  RenderContext& context = core.GetCurrentContext();
  inside2D_ = 0;
  // Returns to fixed values, not to whatever was set before Begin2D, then turns blending off and
  // resets the stage-0 sampler.
  context.state.zEnable = 1;
  context.state.zWriteEnable = 1;
  context.state.zFunc = 4;
  context.state.alphaTestEnable = 0;
  context.state.alphaFunc = 8;
  context.state.alphaRef = 0;
  context.state.cullMode = kCullCounterClockwise;
  RecordState(context, platform::kRsZEnable, 1);
  RecordState(context, platform::kRsZWriteEnable, 1);
  RecordState(context, platform::kRsZFunc, 4);
  RecordState(context, platform::kRsAlphaTestEnable, 0);
  RecordState(context, platform::kRsAlphaFunc, 8);
  RecordState(context, platform::kRsAlphaRef, 0);
  RecordState(context, platform::kRsCullMode, kCullCounterClockwise);
  context.SetBlendState(kBlendOff);
  context.SetSamplerAddress(0, 1, 1);
  context.SetSamplerFilter(0, 1, 1, 0, 1);
}

bool SpriteManager::AppendToDraw(Sprite* sprite) {
  // A full array refuses the sprite, which is then left out of this batch.
  if (drawCount_ >= drawCapacity_) return false;
  drawArray_[drawCount_++] = sprite;
  return true;
}

namespace {

// True means the right-half element goes first. Descending depth with keys 1 (left) and 3 (right)
// gives 3 then 1, and on equal keys the right element also goes first. The texture kind groups
// equal texture pointers together, higher addresses first.
bool TakeRight(const Sprite* left, const Sprite* right, int32_t sortKind) {
  switch (sortKind) {
    case kSortDepthDescending:
      return right->GetDepthKey() >= left->GetDepthKey();
    case kSortDepthAscending:
      return left->GetDepthKey() >= right->GetDepthKey();
    default:
      return reinterpret_cast<uintptr_t>(right->GetRenderState().texture) >=
             reinterpret_cast<uintptr_t>(left->GetRenderState().texture);
  }
}

}  // namespace

void SpriteManager::SortDraw(int32_t sortKind) {
  // Kinds outside kSortDepthDescending..kSortTexture keep the collection order.
  if (sortKind < kSortDepthDescending || sortKind > kSortTexture || drawCount_ < 2) return;
  MergeSort(0, drawCount_ - 1, sortKind);
}

void SpriteManager::MergeSort(int32_t lo, int32_t hi, int32_t sortKind) {
  if (lo >= hi) return;
  const int32_t mid = (lo + hi) / 2;
  MergeSort(lo, mid, sortKind);
  MergeSort(mid + 1, hi, sortKind);
  // Merges into drawScratch_ at the same indices, then copies the range back, so the scratch array
  // needs the draw array's capacity.
  int32_t i = lo, j = mid + 1, k = lo;
  while (i <= mid && j <= hi) {
    if (TakeRight(drawArray_[i], drawArray_[j], sortKind)) {
      drawScratch_[k++] = drawArray_[j++];
    } else {
      drawScratch_[k++] = drawArray_[i++];
    }
  }
  while (i <= mid) drawScratch_[k++] = drawArray_[i++];
  while (j <= hi) drawScratch_[k++] = drawArray_[j++];
  for (k = lo; k <= hi; ++k) drawArray_[k] = drawScratch_[k];
}

// Sets every piece of state without comparing; the technique is bound only when the library gives
// a program for that index.
void SpriteManager::ApplyState(RenderCore& core, const SpriteRenderState& state) {
  RenderContext& context = core.GetCurrentContext();
  context.Writer().SetTexture(0, state.texture != nullptr ? state.texture->texture : 0);
  context.SetSamplerAddress(0, state.addressU, state.addressV);
  context.SetSamplerFilter(0, state.minFilter, state.magFilter, state.mipFilter, 1);
  context.SetBlendState(state.blend);
  if (const ShaderProgram* program = ShaderLibrary::Instance().At(state.technique)) {
    program->Bind(core);
  }
}

// Writes only the pieces that differ from previous, so it is correct only while previous matches
// what the device last received. DrawSingle and DrawBatch update previous after every draw to keep
// it that way.
void SpriteManager::ApplyStateChanges(RenderCore& core, const SpriteRenderState& state,
                                      const SpriteRenderState& previous) {
  RenderContext& context = core.GetCurrentContext();
  if (state.texture != previous.texture) {
    context.Writer().SetTexture(0, state.texture != nullptr ? state.texture->texture : 0);
  }
  if (state.addressU != previous.addressU || state.addressV != previous.addressV) {
    context.SetSamplerAddress(0, state.addressU, state.addressV);
  }
  if (state.FilterWord() != previous.FilterWord()) {
    context.SetSamplerFilter(0, state.minFilter, state.magFilter, state.mipFilter, 1);
  }
  if (state.blend != previous.blend) context.SetBlendState(state.blend);
  if (state.technique != previous.technique) {
    if (const ShaderProgram* program = ShaderLibrary::Instance().At(state.technique)) {
      program->Bind(core);
    }
  }
}

void SpriteManager::DrawSingle(RenderCore& core, const Sprite& sprite,
                               SpriteRenderState* previous) {
  // With a filter, BeginDraw runs first so that its stage-1 setup, constants and glare switch are
  // in place, and then only the changed stage-0 state is applied. Without a filter, the whole
  // state is set.
  SpriteFilter* filter = GetFilter(sprite.GetFilterParams().id);
  if (filter != nullptr) {
    filter->BeginDraw(sprite, core);
    ApplyStateChanges(core, sprite.GetRenderState(), *previous);
  } else {
    ApplyState(core, sprite.GetRenderState());
  }
  // Two triangles from the quad's four vertices.
  core.GetCurrentContext().Writer().DrawStripUP(2, sprite.GetQuad(), sizeof(SpriteVertex), 4);
  if (filter != nullptr) filter->EndDraw(sprite, core);
  *previous = sprite.GetRenderState();
}

void SpriteManager::DrawStrip(RenderCore& core, int32_t first, int32_t count) {
  if (count == 1) {
    core.GetCurrentContext().Writer().DrawStripUP(2, drawArray_[first]->GetQuad(),
                                                  sizeof(SpriteVertex), 4);
    return;
  }
  SpriteVertex* out = stripVertices_;
  for (int32_t i = 0; i < count; ++i) {
    const SpriteVertex* quad = drawArray_[first + i]->GetQuad();
    // Each join repeats the previous quad's last vertex and this quad's first. Each quad then adds
    // 6 vertices, an even count, so every quad starts at an even strip position and keeps its
    // winding.
    if (i > 0) {
      // Two degenerate triangles join the quads.
      *out = out[-1];
      ++out;
      *out++ = quad[0];
    }
    for (int v = 0; v < 4; ++v) *out++ = quad[v];
  }
  // n quads give 4n + 2(n - 1) = 6n - 2 vertices and 6n - 4 triangles. Three quads make 16
  // vertices and 14 triangles, eight of them degenerate.
  core.GetCurrentContext().Writer().DrawStripUP(static_cast<uint32_t>(6 * count - 4),
                                                stripVertices_, sizeof(SpriteVertex),
                                                static_cast<uint32_t>(6 * count - 2));
}

void SpriteManager::DrawBatch(RenderCore& core) {
  // An empty batch skips Begin2D and End2D entirely.
  if (drawCount_ == 0) return;
  Begin2D(core);
  // The first sprite's state is applied in full, so previous matches the device before any
  // diffing.
  SpriteRenderState previous = drawArray_[0]->GetRenderState();
  ApplyState(core, previous);
  int32_t i = 0;
  while (i < drawCount_) {
    const Sprite* sprite = drawArray_[i];
    // Filtered sprites and sprites whose state differs from previous are drawn singly; a run of
    // unfiltered sprites equal to previous is drawn as one strip.
    if (sprite->HasFilter() || !sprite->GetRenderState().SameAs(previous)) {
      DrawSingle(core, *sprite, &previous);
      ++i;
      continue;
    }
    int32_t j = i + 1;
    while (j < drawCount_ && !drawArray_[j]->HasFilter() &&
           drawArray_[j]->GetRenderState().SameAs(previous)) {
      ++j;
    }
    ApplyStateChanges(core, sprite->GetRenderState(), previous);
    DrawStrip(core, i, j - i);
    previous = sprite->GetRenderState();
    i = j;
  }
  End2D(core);
  // Emptying the array here means the next round of Collect calls starts from an empty array.
  drawCount_ = 0;
}

/*
 * Records the arcade screens' own draws into a private command list. Create allocates the block
 * and the writer state and initialises the list. BeginFrame rewinds the list and records the fixed
 * 2D states. Each draw copies its vertices inline and records a draw that points at the copy.
 * EndFrame closes the recording. open_ gates every draw, and Destroy undoes Create, both on
 * failure and in the destructor.
 */
#include "arcade/text/ArcadeDrawContext.h"

#include <cstring>

#include "core/AlignedAlloc.h"
#include "graphics/shader/BuiltinShaderPairs.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr uint32_t kPrimLineList = 2;
constexpr int32_t kPairColor = 1;
constexpr int32_t kPairColorTexture = 3;

}  // namespace

ArcadeDrawContext::~ArcadeDrawContext() { Destroy(); }

// Calling this again once the block exists changes nothing and returns 0.
Result ArcadeDrawContext::Create() {
  if (block_ != nullptr) return kOk;
  const uint32_t bytes = RenderCommandList::BufferBytes(kCommandWords, kSortEntries);
  block_ = AllocAligned64(bytes);
  // Allocation failure returns 1 before anything else has been obtained.
  if (block_ == nullptr) return 1;
  if (AllocWriterStateBlock(&state_) != kOk ||
      list_.Init(block_, kCommandWords, kSortEntries) != kOk) {
    // Releases whatever was obtained, so a failed Create leaves the context as if it had never
    // been created.
    Destroy();
    return 1;
  }
  // The writer is wired to the state and the list only after both have succeeded.
  writer_.stateBlock = state_;
  writer_.list = &list_;
  return kOk;
}

// Clears block_, so Create can run again afterwards.
void ArcadeDrawContext::Destroy() {
  writer_.stateBlock = nullptr;
  writer_.list = nullptr;
  list_ = RenderCommandList{};
  FreeAndClear(&state_);
  FreeAligned64(block_);
  block_ = nullptr;
  open_ = false;
}

void ArcadeDrawContext::BeginFrame(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Cleared first, so a missing block or a failed Begin leaves every draw ignored for this frame.
  open_ = false;
  if (block_ == nullptr) return;
  // A width or height of 0 or below becomes 1.
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
  // Discards the previous frame's commands before recording new ones.
  list_.Rewind();
  if (writer_.Begin() != kOk) return;
  writer_.SetCurrentKey(kArcadeSortKey);
  writer_.BeginRun();
  writer_.SetRenderState(platform::kRsCullMode, platform::kCullNone);
  writer_.SetRenderState(platform::kRsZEnable, 0);
  writer_.SetRenderState(platform::kRsZWriteEnable, 0);
  writer_.SetSamplerState(0, platform::kSampMagFilter, platform::kTexFilterPoint);
  writer_.SetSamplerState(0, platform::kSampMinFilter, platform::kTexFilterPoint);
  writer_.SetViewport(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                      static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), 0.0f, 1.0f);
  // The projection is built from this size and uploaded as four constant registers starting at 0.
  SetBuiltinScreenSize(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_));
  writer_.SetVertexShaderConstantF(0, BuiltinScreenProjection(), 4);
  open_ = true;
}

void ArcadeDrawContext::EndFrame() {
  // EndFrame without an open frame does nothing.
  if (!open_) return;
  writer_.End();
  open_ = false;
}

void ArcadeDrawContext::Rewind() {
  if (block_ != nullptr) list_.Rewind();
}

void ArcadeDrawContext::DrawTexturedTriangles(platform::ObjectId texture, uint32_t blend,
                                              uint32_t filter, const ArcadeVertex* vertices,
                                              uint32_t count) {
  // Vertices beyond a multiple of 3 are dropped: a count of 7 draws 2 triangles and copies 6 × 24
  // = 144 bytes.
  if (!open_ || count < 3) return;
  writer_.SetBlendState(blend);
  writer_.SetTexture(0, texture);
  // Replaces the point filtering that BeginFrame set.
  writer_.SetSamplerState(0, platform::kSampMagFilter, filter);
  writer_.SetSamplerState(0, platform::kSampMinFilter, filter);
  DrawUserPrimitives(kPairColorTexture, platform::kPrimTriangleList, count / 3,
                     sizeof(ArcadeVertex), vertices, (count / 3) * 3 * sizeof(ArcadeVertex));
}

void ArcadeDrawContext::DrawColorTriangles(const ArcadeColorVertex* vertices, uint32_t count) {
  if (!open_ || count < 3) return;
  writer_.SetBlendState(kBlendAlpha);
  DrawUserPrimitives(kPairColor, platform::kPrimTriangleList, count / 3,
                     sizeof(ArcadeColorVertex), vertices,
                     (count / 3) * 3 * sizeof(ArcadeColorVertex));
}

void ArcadeDrawContext::DrawColorLines(const ArcadeColorVertex* vertices, uint32_t count) {
  // A count of 5 draws 2 lines and copies 4 vertices (64 bytes).
  if (!open_ || count < 2) return;
  writer_.SetBlendState(kBlendAlpha);
  DrawUserPrimitives(kPairColor, kPrimLineList, count / 2, sizeof(ArcadeColorVertex), vertices,
                     (count / 2) * 2 * sizeof(ArcadeColorVertex));
}

// The vertices are copied into the list, which the draw command points at.
void ArcadeDrawContext::DrawUserPrimitives(int32_t pair, uint32_t type, uint32_t primitives,
                                           uint32_t stride, const void* vertices, uint32_t bytes) {
  // Allocates 16-byte aligned space in the list. When the list is full, the draw is dropped
  // without any report.
  void* copy = writer_.AllocInlineData(16, bytes);
  if (copy == nullptr) return;
  std::memcpy(copy, vertices, bytes);
  SelectBuiltinShader(pair, writer_);
  writer_.DrawPrimitiveUP(type, primitives, stride, copy);
}

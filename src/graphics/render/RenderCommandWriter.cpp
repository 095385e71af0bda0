/*
 * Records render commands into a RenderCommandList. Each recorder builds its words and appends
 * them at the list's cursor through Record, RecordWithData or RecordCopy; data-bearing commands
 * carry an operand that refers to an inline data block already written into the same list. Begin,
 * BeginRun and End split the list into runs: each run is opened after an end-of-run word and
 * registered as a sort entry with the state block's current key, and End closes the last run and
 * sorts the entries. Reserve always leaves one word free so End can close, and a failed recorder
 * leaves the cursor where it was.
 */
#include "graphics/render/RenderCommandWriter.h"

#include <cstring>
#include <new>

#include "core/AlignedAlloc.h"
#include "platform/video/RenderStates.h"

namespace {

// Complete command words for the typed constant recorders, used as they stand instead of being
// built with CommandWord.
constexpr uint32_t kVertexFloatConstantWord = 0x00150100;
constexpr uint32_t kVertexBoolConstantWord = 0x00150102;
constexpr uint32_t kPixelFloatConstantWord = 0x00160000;
constexpr uint32_t kPixelBoolConstantWord = 0x00160002;
// One float4 register is four 4-byte floats; a 4x4 float matrix is 64 bytes.
constexpr uint32_t kFloat4Bytes = 16;
constexpr uint32_t kMatrixBytes = 64;

// Start goes in the high 16 bits and count in the low 16: start 8, count 2 gives 0x00080002. A
// start of 65536 or more loses its high bits, and only the low 16 bits of count are kept.
uint32_t ConstantOperand(uint32_t start, uint32_t count) { return start << 16 | (count & 0xFFFF); }

}  // namespace

// The block is a system block, never taken from the game heap, like the other command buffers.
Result AllocWriterStateBlock(RenderWriterState** block) {
  // The aligned block holds the 64-byte aligned RenderWriterState; placement new runs the default
  // member initializer, so a new block starts with key 0.
  void* memory = AllocAligned64(sizeof(RenderWriterState));
  *block = memory != nullptr ? new (memory) RenderWriterState : nullptr;
  return *block != nullptr ? kOk : kErrOutOfMemory;
}

void FreeAndClear(RenderWriterState** block) {
  FreeAligned64(*block);
  *block = nullptr;
}

void RenderCommandWriter::ResetState(RenderWriterState* block) {
  // Static and tolerant of null, so Begin can call it on the writer's own block.
  if (block != nullptr) block->key = 0;
}

// Only runs opened by a later BeginRun get this key; the open run keeps the key its sort entry was
// given when it was opened.
void RenderCommandWriter::SetCurrentKey(DrawSortKey key) {
  if (stateBlock != nullptr) stateBlock->key = key;
}

Result RenderCommandWriter::Begin() {
  if (stateBlock == nullptr) return kRenderListFailure;
  // Begin writes no extra word itself: the end-of-run word that BeginRun writes is what closes
  // anything recorded before.
  ResetState(stateBlock);
  return BeginRun();
}

Result RenderCommandWriter::BeginRun() {
  if (list == nullptr || !list->HasBuffer() || stateBlock == nullptr) return kRenderListFailure;
  // The new run needs a word of its own for the end-of-run word that will close it.
  if (list->FreeWords() < 2 || list->FreeEntries() == 0) return kRenderListFailure;
  // This word ends the previous run, and the new run's first command goes in the word after it.
  uint32_t* at = list->Cursor();
  *at = kEndOfRunWord;
  list->AdvanceCursor(1);
  // The entry holds the run's start and key; sorting reorders entries, not words, so each run must
  // stop at its own end-of-run word.
  list->AppendEntry(at + 1, stateBlock->key);
  return kOk;
}

Result RenderCommandWriter::End() {
  // One free word is enough here, and Reserve and BeginRun always leave at least one.
  if (list == nullptr || !list->HasBuffer() || list->FreeWords() == 0) return kRenderListFailure;
  *list->Cursor() = kEndOfRunWord;
  list->AdvanceCursor(1);
  list->Sort();
  return kOk;
}

void* RenderCommandWriter::AllocInlineData(uint32_t alignment, uint32_t bytes) {
  if (list == nullptr || !list->HasBuffer()) return nullptr;
  // The list is made of words, so payloads are at least word aligned; an alignment of 0 also
  // becomes 4.
  if (alignment < 4) alignment = 4;
  if ((alignment & (alignment - 1)) != 0) return nullptr;
  uint32_t* header = list->Cursor();
  // The payload is placed after the header word and rounded up. Example: header at 0x1004,
  // alignment 16: first is 0x1008, payload 0x1010, padding 2 words; for 20 bytes the payload takes
  // 5 words, so words is 7 and the cursor moves 8.
  const uintptr_t first = reinterpret_cast<uintptr_t>(header + 1);
  const uintptr_t payload = (first + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
  // The difference is exact in words because first is word aligned and the alignment is a power of
  // two of at least 4.
  const uint64_t padding = (payload - first) / 4;
  const uint64_t words = padding + (static_cast<uint64_t>(bytes) + 3) / 4;
  // The +2 counts the header word and the word kept free for End; the count must fit in the header
  // word's low bits, hence the cap.
  if (words > kMaxInlineWords || words + 2 > list->FreeWords()) return nullptr;
  *header = kInlineDataWord | static_cast<uint32_t>(words);
  // Padding and the tail of the last word are zeroed so that a list's bytes are reproducible.
  std::memset(header + 1, 0, static_cast<size_t>(words) * 4);
  // Header, padding and payload together; the header's count already includes the padding words.
  list->AdvanceCursor(static_cast<uint32_t>(words) + 1);
  return reinterpret_cast<void*>(payload);
}

uint32_t* RenderCommandWriter::Reserve(uint32_t words) {
  if (list == nullptr || !list->HasBuffer()) return nullptr;
  // The +1 keeps End's closing word free; 64-bit math keeps a count near 0xFFFFFFFF from wrapping.
  if (static_cast<uint64_t>(words) + 1 > list->FreeWords()) return nullptr;
  uint32_t* at = list->Cursor();
  // The cursor moves before the caller fills the words, so callers write into `at` only after a
  // non-null return.
  list->AdvanceCursor(words);
  return at;
}

Result RenderCommandWriter::Record(const uint32_t* words, uint32_t count) {
  uint32_t* at = Reserve(count);
  if (at == nullptr) return kRenderListFailure;
  // A failed Reserve writes nothing, so a failed Record leaves the list unchanged.
  std::memcpy(at, words, count * 4);
  return kOk;
}

bool RenderCommandWriter::HoldsInline(const void* data, uint32_t bytes) const {
  const auto* p = static_cast<const uint8_t*>(data);
  // Callers check list first; it is dereferenced here without a check.
  const auto* start = reinterpret_cast<const uint8_t*>(list->CommandStart());
  const auto* cursor = reinterpret_cast<const uint8_t*>(list->Cursor());
  // Only the range is checked: the data must start between the command start and the cursor and
  // end at or before the cursor. With bytes 0, a pointer equal to the cursor also passes.
  return p >= start && p <= cursor && bytes <= static_cast<size_t>(cursor - p);
}

// Records the head words followed by the memory operand of `data`, which must already lie in an
// inline block of this list.
Result RenderCommandWriter::RecordWithData(const uint32_t* head, uint32_t headWords,
                                           const void* data, uint32_t bytes) {
  if (list == nullptr || !list->HasBuffer()) return kRenderListFailure;
  // The check runs before anything is reserved, so kErrInvalid leaves the list unchanged.
  if (!HoldsInline(data, bytes)) return kErrInvalid;
  uint32_t* at = Reserve(headWords + 1);
  if (at == nullptr) return kRenderListFailure;
  std::memcpy(at, head, headWords * 4);
  // The operand is built from both the command's address and the data's, so it can only be
  // computed once the command's place is known.
  at[headWords] = DataOperand(at, data);
  return kOk;
}

// Copies `data` into a new inline block, then records the head words and the block's operand.
// When the command does not fit after the block, the block is taken back too.
Result RenderCommandWriter::RecordCopy(uint32_t alignment, const uint32_t* head, uint32_t headWords,
                                       const void* data, uint64_t bytes) {
  if (list == nullptr || !list->HasBuffer()) return kRenderListFailure;
  // Checked before the 32-bit casts: stride 32 times 0x08000000 vertices is 2^32 bytes, which
  // would become 0 as a uint32_t.
  if (bytes > kMaxInlineWords * 4) return kRenderListFailure;
  // Marks the cursor so a failed command also drops its inline block.
  uint32_t* mark = list->Cursor();
  void* payload = AllocInlineData(alignment, static_cast<uint32_t>(bytes));
  if (payload == nullptr) return kRenderListFailure;
  // With zero bytes the copy is skipped, so data may then be null.
  if (bytes != 0) std::memcpy(payload, data, bytes);
  const Result result = RecordWithData(head, headWords, payload, static_cast<uint32_t>(bytes));
  // Moving the cursor back releases the block; its bytes are overwritten by whatever is recorded
  // next.
  if (result != kOk) list->SetCursor(mark);
  return result;
}

Result RenderCommandWriter::Clear(uint32_t flags, uint32_t color) {
  constexpr float kScale = 1.0f / 255.0f;
  // The colour is unpacked as R, G, B, A and scaled to 0..1: 0xFF808080 gives 128/255, about
  // 0.502, for R, G and B and 1.0 for A; depth 1.0 and stencil 0 follow.
  const uint32_t words[kClearWords] = {CommandWord(kOpClear, flags),
                                       FloatBits(static_cast<float>(color >> 16 & 0xFF) * kScale),
                                       FloatBits(static_cast<float>(color >> 8 & 0xFF) * kScale),
                                       FloatBits(static_cast<float>(color & 0xFF) * kScale),
                                       FloatBits(static_cast<float>(color >> 24) * kScale),
                                       FloatBits(1.0f),
                                       0};
  return Record(words, kClearWords);
}

Result RenderCommandWriter::DrawStripUP(uint32_t primitiveCount, const void* vertices,
                                        uint32_t stride, uint32_t vertexCount) {
  // The primitive type is always a triangle strip, whatever the caller draws.
  const uint32_t head[] = {CommandWord(kOpDrawPrimitiveUP, platform::kPrimTriangleStrip),
                           primitiveCount, stride};
  // Vertex bytes are stride times vertexCount in 64 bits, so RecordCopy's size check sees the true
  // size.
  return RecordCopy(16, head, 3, vertices, static_cast<uint64_t>(stride) * vertexCount);
}

Result RenderCommandWriter::SetVertexShaderConstantF(uint32_t start, const float* data,
                                                     uint32_t count) {
  const uint32_t head[] = {kVertexFloatConstantWord, ConstantOperand(start, count)};
  // count registers of 16 bytes each, copied 16-byte aligned; the operand packs start and count as
  // in ConstantOperand.
  return RecordCopy(16, head, 2, data, static_cast<uint64_t>(count) * kFloat4Bytes);
}

Result RenderCommandWriter::SetVertexShaderConstantB(uint32_t start, const int32_t* data,
                                                     uint32_t count) {
  const uint32_t head[] = {kVertexBoolConstantWord, ConstantOperand(start, count)};
  // Bool constants take 4 bytes each and need only word alignment.
  return RecordCopy(4, head, 2, data, static_cast<uint64_t>(count) * 4);
}

Result RenderCommandWriter::SetPixelShaderConstantF(uint32_t start, const float* data,
                                                    uint32_t count) {
  const uint32_t head[] = {kPixelFloatConstantWord, ConstantOperand(start, count)};
  return RecordCopy(16, head, 2, data, static_cast<uint64_t>(count) * kFloat4Bytes);
}

Result RenderCommandWriter::SetPixelShaderConstantB(uint32_t reg, const int32_t* value) {
  const uint32_t head[] = {kPixelBoolConstantWord, ConstantOperand(reg, 1)};
  // Exactly one bool register at `reg`, four bytes read from value.
  return RecordCopy(4, head, 2, value, 4);
}

Result RenderCommandWriter::SetTransform(RenderCommandOp op, const float* matrix) {
  // Any other op returns before anything is written.
  if (op != kOpWorldTransform && op != kOpViewTransform && op != kOpProjectionTransform) {
    return kErrInvalid;
  }
  const uint32_t head[] = {CommandWord(op)};
  // A 64-byte matrix copied 16-byte aligned.
  return RecordCopy(16, head, 1, matrix, kMatrixBytes);
}

Result RenderCommandWriter::SetMaterial(const void* material) {
  const uint32_t head[] = {CommandWord(kOpMaterial)};
  // Copies exactly kMaterialRecordBytes from material, word aligned.
  return RecordCopy(4, head, 1, material, kMaterialRecordBytes);
}

Result RenderCommandWriter::SetLight(uint32_t index, const void* light) {
  const uint32_t head[] = {CommandWord(kOpLight), index};
  // The light index stays in the head words; the record is copied with kLightRecordBytes.
  return RecordCopy(4, head, 2, light, kLightRecordBytes);
}

Result RenderCommandWriter::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                        float minZ, float maxZ) {
  // Each pair shares one word, 16 bits each: 1280 by 720 packs to 0x050002D0. Values of 65536 or
  // more lose their high bits.
  const uint32_t words[kViewportWords] = {CommandWord(kOpViewport), x << 16 | (y & 0xFFFF),
                                          width << 16 | (height & 0xFFFF), FloatBits(minZ),
                                          FloatBits(maxZ)};
  return Record(words, kViewportWords);
}

Result RenderCommandWriter::SetRenderState(uint32_t state, uint32_t value) {
  const uint32_t words[] = {CommandWord(kOpRenderState), state, value};
  return Record(words, kRenderStateWords);
}

Result RenderCommandWriter::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  const uint32_t words[] = {CommandWord(kOpTextureStageState, stage), type, value};
  return Record(words, 3);
}

Result RenderCommandWriter::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
  const uint32_t words[] = {CommandWord(kOpSamplerState, sampler), type, value};
  return Record(words, kSamplerStateWords);
}

Result RenderCommandWriter::SetBlendState(PackedBlendState state) {
  const uint32_t words[] = {CommandWord(kOpBlend), state};
  return Record(words, kBlendWords);
}

Result RenderCommandWriter::DrawPrimitive(uint32_t type, uint32_t primitiveCount,
                                          uint32_t startVertex) {
  // Only the low 8 bits of type reach the command word.
  const uint32_t words[] = {CommandWord(kOpDrawPrimitive, type & 0xFF), primitiveCount,
                            startVertex};
  return Record(words, kDrawPrimitiveWords);
}

Result RenderCommandWriter::DrawIndexedPrimitive(uint32_t type, uint32_t primitiveCount,
                                                 int32_t baseVertexIndex, uint32_t vertexCount,
                                                 uint32_t startIndex) {
  // The signed base index is stored as its bit pattern: -1 becomes 0xFFFFFFFF.
  const uint32_t words[] = {CommandWord(kOpDrawIndexedPrimitive, type), primitiveCount,
                            static_cast<uint32_t>(baseVertexIndex), vertexCount, startIndex};
  return Record(words, kDrawIndexedPrimitiveWords);
}

Result RenderCommandWriter::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, uint32_t stride,
                                            const void* vertices) {
  const uint32_t head[] = {CommandWord(kOpDrawPrimitiveUP, type), primitiveCount, stride};
  // Only the vertex pointer's position is checked (size 0); the vertices must already be in an
  // inline block, and no vertex count is recorded.
  return RecordWithData(head, 3, vertices, 0);
}

Result RenderCommandWriter::DrawIndexedPrimitiveUP(uint32_t type, uint32_t primitiveCount,
                                                   uint32_t stride, uint32_t vertexCount,
                                                   const uint16_t* indices, const void* vertices) {
  if (list == nullptr || !list->HasBuffer()) return kRenderListFailure;
  // Both pointers are checked before reserving, so kErrInvalid leaves the list unchanged.
  if (!HoldsInline(indices, 0) || !HoldsInline(vertices, 0)) return kErrInvalid;
  uint32_t* at = Reserve(kDrawIndexedPrimitiveUPWords);
  if (at == nullptr) return kRenderListFailure;
  at[0] = CommandWord(kOpDrawIndexedPrimitiveUP, type);
  at[1] = primitiveCount;
  at[2] = stride;
  at[3] = vertexCount;
  // Both operands are built from the same command address at.
  at[4] = DataOperand(at, indices);
  at[5] = DataOperand(at, vertices);
  return kOk;
}

Result RenderCommandWriter::SetStreamSource(uint32_t stream, uint32_t offset, uint32_t stride,
                                            platform::ObjectId buffer) {
  const uint32_t words[] = {CommandWord(kOpStreamSource, stream), offset, stride, buffer};
  return Record(words, kStreamSourceWords);
}

Result RenderCommandWriter::SetIndices(platform::ObjectId buffer) {
  const uint32_t words[] = {CommandWord(kOpIndices), buffer};
  return Record(words, kObjectCommandWords);
}

Result RenderCommandWriter::SetFVF(uint32_t fvf) {
  const uint32_t words[] = {CommandWord(kOpFvf), fvf};
  return Record(words, kObjectCommandWords);
}

Result RenderCommandWriter::SetVertexDeclaration(platform::ObjectId declaration) {
  const uint32_t words[] = {CommandWord(kOpVertexDeclaration), declaration};
  return Record(words, kObjectCommandWords);
}

Result RenderCommandWriter::SetVertexShader(platform::ObjectId shader) {
  const uint32_t words[] = {CommandWord(kOpVertexShader), shader};
  return Record(words, kObjectCommandWords);
}

Result RenderCommandWriter::SetPixelShader(platform::ObjectId shader) {
  const uint32_t words[] = {CommandWord(kOpPixelShader), shader};
  return Record(words, kObjectCommandWords);
}

Result RenderCommandWriter::SetVertexShaderConstants(uint32_t argument, uint32_t start,
                                                     uint32_t count, const void* data) {
  const uint32_t head[] = {CommandWord(kOpVertexShaderConstant, argument),
                           ConstantOperand(start, count)};
  return RecordWithData(head, 2, data, 0);
}

Result RenderCommandWriter::SetPixelShaderConstants(uint32_t argument, uint32_t start,
                                                    uint32_t count, const void* data) {
  const uint32_t head[] = {CommandWord(kOpPixelShaderConstant, argument),
                           ConstantOperand(start, count)};
  return RecordWithData(head, 2, data, 0);
}

Result RenderCommandWriter::SetTexture(uint32_t stage, platform::ObjectId texture) {
  const uint32_t words[] = {CommandWord(kOpTexture, stage), texture};
  return Record(words, kObjectCommandWords);
}

Result RenderCommandWriter::SetRenderTarget(uint32_t index, platform::ObjectId surface) {
  const uint32_t words[] = {CommandWord(kOpRenderTarget, index), surface};
  return Record(words, kObjectCommandWords);
}

Result RenderCommandWriter::SetDepthStencilSurface(platform::ObjectId surface) {
  const uint32_t words[] = {CommandWord(kOpDepthStencilSurface), surface};
  return Record(words, kObjectCommandWords);
}

Result RenderCommandWriter::SetClipPlane(uint32_t index, const float* plane) {
  // Reads plane[0] to plane[3]; plane must point to four floats.
  const uint32_t words[] = {CommandWord(kOpClipPlane, index), FloatBits(plane[0]),
                            FloatBits(plane[1]), FloatBits(plane[2]), FloatBits(plane[3])};
  return Record(words, kClipPlaneWords);
}

Result RenderCommandWriter::SetDepthBias(float bias, float slopeScaledBias) {
  const uint32_t words[] = {CommandWord(kOpDepthBias), FloatBits(bias), FloatBits(slopeScaledBias)};
  return Record(words, kDepthBiasWords);
}

Result RenderCommandWriter::LightEnable(uint32_t index, int32_t enable) {
  // enable is stored as its bit pattern: -1 becomes 0xFFFFFFFF.
  const uint32_t words[] = {CommandWord(kOpLightEnable), index, static_cast<uint32_t>(enable)};
  return Record(words, kLightEnableWords);
}

Result RenderCommandWriter::DrawEffect(uint32_t type, uint32_t primitiveCount, uint32_t startVertex,
                                       platform::ObjectId effect, uint32_t technique) {
  const uint32_t words[] = {CommandWord(kOpEffectDraw, type), primitiveCount, startVertex, effect,
                            technique};
  return Record(words, kEffectDrawWords);
}

// Set commands carry one value word; the clear commands below are the op word alone.
Result RenderCommandWriter::SetSlotA(uint32_t value) {
  const uint32_t words[] = {CommandWord(kOpSetSlotA), value};
  return Record(words, 2);
}

Result RenderCommandWriter::ClearSlotA() {
  const uint32_t word = CommandWord(kOpClearSlotA);
  return Record(&word, 1);
}

Result RenderCommandWriter::SetSlotB(uint32_t value) {
  const uint32_t words[] = {CommandWord(kOpSetSlotB), value};
  return Record(words, 2);
}

Result RenderCommandWriter::ClearSlotB() {
  const uint32_t word = CommandWord(kOpClearSlotB);
  return Record(&word, 1);
}

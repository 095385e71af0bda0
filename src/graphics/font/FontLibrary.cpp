/*
 * Wraps FreeType for text rendering. Initialize installs memory hooks and starts a FreeType
 * library whose allocations go through FontMemory, and LoadFace or LoadFaceFromMemory select the
 * single face. RenderText then sets the style's size, measures the text, and creates, fills and
 * uploads a TextTexture. MeasureText and DrawText walk the string the same way: each glyph
 * advances by its advance plus letter spacing, and each line feed by line height plus line
 * spacing. The singleton pointer is shared by Initialize, Instance and Finalize.
 */
#include "graphics/font/FontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <string>

#include "core/Heap.h"
#include "graphics/render/Renderer.h"
#include "graphics/font/TextTexture.h"
#include "platform/system/HostPath.h"

namespace {

constexpr char kSourceFile[] = "Src/Font/FontLibrary";
constexpr char16_t kLineFeed = 10;
constexpr FT_Error kUnknownFileFormat = 2;

FontLibrary* instance = nullptr;

FT_Library Library(void* library) { return static_cast<FT_Library>(library); }
FT_Face Face(void* face) { return static_cast<FT_Face>(face); }

// These adapters have the signatures FreeType's memory record expects. The FT_Memory argument is
// unused, and each forwards to a FontMemory function, so engine memory follows whichever hooks are
// installed.
void* EngineAllocate(FT_Memory, long size) { return FontAllocate(static_cast<size_t>(size)); }
void* EngineReallocate(FT_Memory, long currentSize, long newSize, void* block) {
  return FontReallocate(static_cast<size_t>(currentSize), static_cast<size_t>(newSize), block);
}
void EngineFree(FT_Memory, void* block) { FontFree(block); }

void* HeapAllocate(size_t size) {
  Heap& heap = Heap::Instance();
  // Returns null while the Heap is not ready; each block is tagged with this file's name and the
  // line of the call.
  return heap.IsReady() ? heap.AllocTagged(kSourceFile, __LINE__, size) : nullptr;
}

void* HeapReallocate(size_t, size_t newSize, void* block) {
  Heap& heap = Heap::Instance();
  return heap.IsReady() ? heap.Reallocate(block, newSize, kSourceFile, __LINE__) : nullptr;
}

void HeapFree(void* block) {
  Heap& heap = Heap::Instance();
  // Null blocks, blocks outside the Heap and frees before the Heap is ready are ignored, so
  // FreePointer only sees blocks the Heap contains.
  if (block != nullptr && heap.IsReady() && heap.Contains(block)) heap.FreePointer(block);
}

// Loads a character's glyph without bitmaps. A character the face has no glyph for fails too:
// FreeType would load the face's placeholder glyph in its place.
bool LoadGlyph(FT_Face face, char16_t character) {
  return FT_Get_Char_Index(face, character) != 0 &&
         FT_Load_Char(face, character, FT_LOAD_NO_BITMAP) == 0;
}

// Non-negative advance in whole pixels (26.6 fixed point, arithmetic shift).
int32_t AdvancePixels(FT_Pos advance) { return static_cast<int32_t>((advance > 0 ? advance : 0) >> 6); }

}  // namespace

FontMemoryHooks FontLibrary::HeapHooks() {
  return FontMemoryHooks{&HeapAllocate, &HeapReallocate, &HeapFree};
}

Result FontLibrary::Initialize(const FontMemoryHooks& hooks) {
  if (instance != nullptr) return kFontAlreadyStarted;
  instance = new FontLibrary();
  if (instance == nullptr) return kFontEngineFailure;
  // The hooks go in before the first FontAllocate, so the memory record itself comes from them.
  SetFontAllocCallback(hooks.allocate);
  SetFontReallocCallback(hooks.reallocate);
  SetFontFreeCallback(hooks.free);
  // The engine with our memory functions: FT_Init_FreeType's start-up over a memory object of
  // our own.
  FT_Memory memory = static_cast<FT_Memory>(FontAllocate(sizeof(FT_MemoryRec_)));
  if (memory == nullptr) return kFontEngineFailure;
  memory->user = nullptr;
  memory->alloc = &EngineAllocate;
  memory->realloc = &EngineReallocate;
  memory->free = &EngineFree;
  instance->memory_ = memory;
  FT_Library library = nullptr;
  // The library uses memory until FT_Done_Library, which is why the destructor frees memory_ only
  // after it.
  if (FT_New_Library(memory, &library) != 0) return kFontEngineFailure;
  FT_Add_Default_Modules(library);
  FT_Set_Default_Properties(library);
  instance->library_ = library;
  return kOk;
}

void FontLibrary::Finalize() {
  delete instance;
  instance = nullptr;
}

FontLibrary* FontLibrary::Instance() { return instance; }

FontLibrary::~FontLibrary() {
  // Order matters: the face belongs to the library, and the library allocates through the memory
  // record.
  ReleaseFace();
  if (library_ != nullptr) FT_Done_Library(Library(library_));
  if (memory_ != nullptr) FontFree(memory_);
}

Result FontLibrary::LoadFace(const char* path) {
  // The old face goes first, so any failed load leaves no face, and RenderText then returns
  // kFontNoFace.
  ReleaseFace();
  if (library_ == nullptr || path == nullptr) return kFontFaceFailure;
  const std::string hostPath = platform::MapGamePath(path);
  FT_Face face = nullptr;
  const FT_Error error = FT_New_Face(Library(library_), hostPath.c_str(), 0, &face);
  if (error == kUnknownFileFormat) return kFontUnknownFormat;
  if (error != 0) return kFontFaceFailure;
  face_ = face;
  return kOk;
}

Result FontLibrary::LoadFaceFromMemory(const void* data, uint32_t size) {
  ReleaseFace();
  if (library_ == nullptr || data == nullptr) return kFontFaceFailure;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(Library(library_), static_cast<const FT_Byte*>(data),
                         static_cast<FT_Long>(size), 0, &face) != 0) {
    return kFontFaceFailure;
  }
  face_ = face;
  return kOk;
}

Result FontLibrary::ReleaseFace() {
  if (face_ != nullptr) FT_Done_Face(Face(face_));
  face_ = nullptr;
  return kOk;
}

// A size below one pixel is refused: FreeType would take it as an enormous unsigned size.
Result FontLibrary::SetSize() {
  FT_Face face = Face(face_);
  if (style_.size < 1) return kFontBadText;
  // Uses 26.6 fixed point at 72 dpi, so points equal pixels: size 24 gives 1536 units, or 24
  // pixels. The pixel size is then set to the same value. face_ must be non-null, which RenderText
  // checks first.
  const FT_F26Dot6 size = static_cast<FT_F26Dot6>(style_.size) * 64;
  if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) return kFontBadText;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style_.size)) != 0) return kFontBadText;
  return kOk;
}

TextMeasure FontLibrary::MeasureText(const char16_t* text) {
  FT_Face face = Face(face_);
  int32_t widest = 0;
  int32_t width = 0;
  int32_t lines = 1;
  for (const char16_t* c = text; *c != 0; ++c) {
    if (*c == kLineFeed) {
      if (width > widest) widest = width;
      width = 0;
      ++lines;
      continue;
    }
    if (LoadGlyph(face, *c)) {
      // A character without a glyph adds neither its advance nor letter spacing.
      width += AdvancePixels(face->glyph->advance.x) + style_.letterSpacing;
    }
  }
  if (width > widest) widest = width;
  const FT_Size_Metrics& metrics = face->size->metrics;
  const int32_t ascender = static_cast<int32_t>(metrics.ascender >> 6);
  const int32_t lineHeight = ascender - static_cast<int32_t>(metrics.descender >> 6);
  // Example: "ab\nc" with advances 10, 12 and 9 and letter spacing 1 gives line widths 23 and 10,
  // so width 23. With ascender 20 and descender -5 the line height is 25, and line spacing 2 gives
  // height (25 + 2) x 2 = 54, spacing after the last line included.
  return TextMeasure{widest, (lineHeight + style_.lineSpacing) * lines, lineHeight, ascender};
}

void FontLibrary::DrawText(const char16_t* text, const TextMeasure& measure, uint32_t* pixels,
                           uint32_t pitch, uint32_t height) {
  FT_Face face = Face(face_);
  // This is the number of pixels in the locked rows. Each write is checked against it and against
  // 0, so glyph parts outside the rows are dropped.
  const int64_t limit = static_cast<int64_t>(height) * pitch;
  int32_t x = 0;
  int32_t y = 0;
  for (const char16_t* c = text; *c != 0; ++c) {
    if (*c == kLineFeed) {
      x = 0;
      y += measure.lineHeight + style_.lineSpacing;
      continue;
    }
    if (!LoadGlyph(face, *c) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      continue;
    }
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    const int32_t bearingY = glyph->bitmap_top > 0 ? glyph->bitmap_top : 0;
    // top lines the bitmap's top up with the ascender line, clamped at 0; left ignores negative
    // bearings.
    const int32_t top = measure.ascender - bearingY > 0 ? measure.ascender - bearingY : 0;
    const int32_t left = glyph->bitmap_left > 0 ? glyph->bitmap_left : 0;
    for (uint32_t i = 0; i < bitmap.rows; ++i) {
      const uint8_t* row = bitmap.buffer + static_cast<int64_t>(i) * bitmap.pitch;
      for (uint32_t j = 0; j < bitmap.width; ++j) {
        const uint8_t coverage = row[j];
        // Zero coverage is skipped, leaving the cleared transparent pixel; glyphs drawn later
        // overwrite overlapping pixels.
        if (coverage == 0) continue;
        const int64_t index = static_cast<int64_t>(j) + (y + top + static_cast<int64_t>(i)) * pitch +
                              left + x;
        if (index < 0 || index >= limit) continue;
        // White with coverage as alpha: coverage 0x80 gives 0x80FFFFFF.
        pixels[index] = 0x00FFFFFFu | static_cast<uint32_t>(coverage) << 24;
      }
    }
    // Uses the same per-glyph advance as MeasureText, keeping pen positions in step with the
    // measured width.
    x += style_.letterSpacing + AdvancePixels(glyph->advance.x);
  }
}

Result FontLibrary::RenderText(const char16_t* text, TextTexture** out) {
  if (out == nullptr) return kFontBadText;
  *out = nullptr;
  if (text == nullptr) return kFontBadText;
  if (face_ == nullptr) return kFontNoFace;
  if (SetSize() != kOk) return kFontBadText;
  const TextMeasure measure = MeasureText(text);
  TextTexture* texture = new TextTexture();
  if (texture == nullptr) return kFontTextureFailure;
  uint32_t* pixels = nullptr;
  uint32_t pitch = 0;
  // A negative measured height becomes 0; the texture width is the measured width plus one.
  const uint32_t height = static_cast<uint32_t>(measure.height > 0 ? measure.height : 0);
  if (texture->Create(Renderer::Instance(), static_cast<uint32_t>(measure.width) + 1, height) !=
          kOk ||
      texture->Lock(&pixels, &pitch) != kOk) {
    delete texture;
    return kFontTextureFailure;
  }
  DrawText(text, measure, pixels, pitch, height);
  if (texture->Unlock() != kOk || texture->Upload() != kOk) {
    // Whichever step failed, the destructor releases what the texture still holds.
    delete texture;
    return kFontTextureFailure;
  }
  *out = texture;
  return kOk;
}

void FontLibrary::ReleaseText(TextTexture** text) {
  if (text == nullptr) return;
  delete *text;
  *text = nullptr;
}

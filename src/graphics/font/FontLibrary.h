#pragma once
// System text (names, messages, network texts) drawn from a TrueType face with FreeType. The
// singleton owns the font engine and one face; RenderText measures a UTF-16 string, makes a
// TextTexture exactly large enough for it and renders every glyph into it as white with the
// glyph's coverage as alpha. The font engine allocates through FontMemory's hooks.
#include <cstdint>

#include "core/Result.h"
#include "graphics/font/FontMemory.h"

class TextTexture;

// Result codes.
constexpr Result kFontTextureFailure = 1;  // texture creation, lock, unlock or upload
constexpr Result kFontBadText = 2;         // null text or size not settable
constexpr Result kFontEngineFailure = 4;
constexpr Result kFontAlreadyStarted = 6;
constexpr Result kFontUnknownFormat = 10;
constexpr Result kFontFaceFailure = 11;
constexpr Result kFontNoFace = 14;

struct FontStyle {
  int32_t size = 24;          // pixels
  int32_t letterSpacing = 0;  // pixels after every glyph
  int32_t lineSpacing = 0;    // pixels between lines
};

struct TextMeasure {
  int32_t width;
  int32_t height;  // all lines
  int32_t lineHeight;
  int32_t ascender;
};

class FontLibrary {
 public:
  // 6 when the library exists already; otherwise creates it with the default style, installs the
  // hooks and starts the font engine (4 when that fails).
  static Result Initialize(const FontMemoryHooks& hooks);
  // Releases the face and the font engine and deletes the library.
  static void Finalize();
  // Null before Initialize.
  static FontLibrary* Instance();
  // The game's hooks: the Heap, tagged with this file; null while the Heap is not configured,
  // and a free of a block outside the Heap's arena is ignored.
  static FontMemoryHooks HeapHooks();

  // A face from a file (a game path such as "c:\windows\fonts\MSGOTHIC.TTC" or a host path):
  // 0, 10 for an unknown file format, 11 for anything else.
  virtual Result LoadFace(const char* path);
  // The data must outlive the face; 11 on failure.
  virtual Result LoadFaceFromMemory(const void* data, uint32_t size);
  virtual Result ReleaseFace();
  virtual FontStyle* GetStyle() { return &style_; }
  virtual void SetStyle(const FontStyle& style) { style_ = style; }
  // 0 with a new text texture in *out; 2 (out null) for null text or a size the face refuses,
  // 14 without a face, 1 when the texture fails.
  virtual Result RenderText(const char16_t* text, TextTexture** out);
  // Destroys the text texture and clears the pointer.
  virtual void ReleaseText(TextTexture** text);

  // After the size is set: the text's size in pixels (spacing after the last glyph included).
  TextMeasure MeasureText(const char16_t* text);
  // Renders the glyphs into locked pixels of pitch P pixels and total height H.
  void DrawText(const char16_t* text, const TextMeasure& measure, uint32_t* pixels,
                uint32_t pitch, uint32_t height);

  virtual ~FontLibrary();

 private:
  FontLibrary() = default;
  Result SetSize();

  FontStyle style_;
  int32_t reserved_ = 0;
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  void* memory_ = nullptr;   // FT_Memory
};

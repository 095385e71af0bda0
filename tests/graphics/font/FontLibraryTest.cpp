/*
 * Exercises the font library: a singleton started once with allocation hooks, faces loaded from
 * files or memory, text measured under a style, and text rendered into textures. The fixture
 * points the Renderer at a recording device, so a rendered text's pixels can be read back by
 * device id. It starts the library with counting hooks and loads a system face before each test,
 * and finalizes after. Expected metrics (ascender 22, line height 25 at size 24) belong to that
 * loaded face. A last test repeats the start in a child process with the heap hooks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Heap.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"
#include "platform/video/RecordingDevice.h"

namespace {

constexpr char kSystemFont[] = "c:\\windows\\fonts\\MSGOTHIC.TTC";

// Reset in SetUp, so the counts cover only the current test's start and later calls.
int allocations = 0;
int frees = 0;
void* CountingAllocate(size_t size) {
  ++allocations;
  return std::malloc(size);
}
// Reallocation is passed straight to realloc and is not counted. The first parameter is ignored.
void* CountingReallocate(size_t, size_t size, void* block) { return std::realloc(block, size); }
void CountingFree(void* block) {
  ++frees;
  std::free(block);
}

class FontLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The recording device must be in place before text is rendered; Pixels and FindTexture read
    // the textures it records.
    Renderer::Instance().device = &device;
    allocations = frees = 0;
    ASSERT_EQ(FontLibrary::Initialize({&CountingAllocate, &CountingReallocate, &CountingFree}),
              kOk);
    font = FontLibrary::Instance();
    ASSERT_EQ(font->LoadFace(kSystemFont), kOk);
  }
  void TearDown() override {
    // Finalize lets the next SetUp's Initialize succeed. A second Initialize without it returns
    // kFontAlreadyStarted.
    FontLibrary::Finalize();
    Renderer::Instance().device = nullptr;
  }
  TextMeasure Measure(const char16_t* text) {
    FontStyle* style = font->GetStyle();
    // Rendering empty text into scratch applies the style's size before measuring. The style is
    // copied first and written back afterwards, so the measure and later calls see the caller's
    // style unchanged.
    const FontStyle saved = *style;
    EXPECT_EQ(font->RenderText(u"", &scratch), kOk);  // sets the size
    font->ReleaseText(&scratch);
    *style = saved;
    return font->MeasureText(text);
  }
  // The pixels of a rendered text, row by row.
  std::vector<uint32_t> Pixels(const TextTexture& text) {
    // Reads mip level 0 of the recorded texture as 32-bit words. The callers index it as y * width
    // + x, so rows are taken to be exactly `width` pixels apart.
    const platform::RecordedTexture* texture = device.FindTexture(text.DeviceTexture());
    EXPECT_NE(texture, nullptr);
    const std::vector<uint8_t>& bytes = *texture->Level(0, 0);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), bytes.size());
    return pixels;
  }

  platform::RecordingDevice device;
  FontLibrary* font = nullptr;
  TextTexture* scratch = nullptr;
};

}  // namespace

TEST_F(FontLibraryTest, StartsOnceThroughTheHooks) {
  // A count above zero shows that Initialize and LoadFace allocated through the hooks.
  EXPECT_GT(allocations, 0);
  FontLibrary* first = FontLibrary::Instance();
  // A second start with null hooks is refused and leaves the first instance in place.
  EXPECT_EQ(FontLibrary::Initialize({nullptr, nullptr, nullptr}), kFontAlreadyStarted);
  EXPECT_EQ(FontLibrary::Instance(), first);
  EXPECT_EQ(font->GetStyle()->size, 24);
  EXPECT_EQ(font->GetStyle()->letterSpacing, 0);
}

TEST_F(FontLibraryTest, FacesFromFilesAndMemory) {
  EXPECT_EQ(font->LoadFace("/no/such/font.ttf"), kFontFaceFailure);
  const std::string notAFont = testing::TempDir() + "not-a-font.txt";
  FILE* file = std::fopen(notAFont.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("plain text, not a font", file);
  std::fclose(file);
  EXPECT_EQ(font->LoadFace(notAFont.c_str()), kFontUnknownFormat);
  std::remove(notAFont.c_str());
  const char garbage[64] = {1, 2, 3};
  EXPECT_EQ(font->LoadFaceFromMemory(garbage, sizeof garbage), kFontFaceFailure);
  TextTexture* text = nullptr;
  // After these failed loads the fixture's face is no longer available. RenderText therefore
  // reports kFontNoFace and leaves `text` null.
  EXPECT_EQ(font->RenderText(u"A", &text), kFontNoFace);
  EXPECT_EQ(text, nullptr);

  FILE* face = std::fopen("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "rb");
  ASSERT_NE(face, nullptr);
  std::fseek(face, 0, SEEK_END);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(face)));
  std::fseek(face, 0, SEEK_SET);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), face), bytes.size());
  std::fclose(face);
  // Loading from memory takes the whole file read into `bytes`. ReleaseText then sets the caller's
  // pointer back to null.
  ASSERT_EQ(font->LoadFaceFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), kOk);
  EXPECT_EQ(font->RenderText(u"A", &text), kOk);
  font->ReleaseText(&text);
  EXPECT_EQ(text, nullptr);
  font->ReleaseFace();
}

TEST_F(FontLibraryTest, MeasuresLinesAdvancesAndSpacing) {
  FontStyle style;
  style.letterSpacing = 2;
  font->SetStyle(style);
  const TextMeasure a = Measure(u"A");
  const TextMeasure b = Measure(u"B");
  const TextMeasure c = Measure(u"C");
  const TextMeasure lines = Measure(u"A\nBC");
  EXPECT_GT(a.width, 2);
  // Widths add up per character, letter spacing included. A multi-line text is as wide as its
  // widest line, and each line adds one line height.
  EXPECT_EQ(Measure(u"BC").width, b.width + c.width);
  EXPECT_EQ(lines.width, std::max(a.width, b.width + c.width));
  EXPECT_EQ(lines.height, 2 * lines.lineHeight);
  EXPECT_EQ(a.height, a.lineHeight);
  // The pinned face at 24 pixels: ascender 22, descender -3 (whole pixels).
  EXPECT_EQ(a.ascender, 22);
  EXPECT_EQ(a.lineHeight, 25);

  // Line spacing is added to every line: three lines of 25 + 5 give 90. Empty text is 0 wide but
  // still one line high.
  style.lineSpacing = 5;
  font->SetStyle(style);
  EXPECT_EQ(Measure(u"A\nB\nC").height, 3 * (25 + 5));
  const TextMeasure empty = Measure(u"");
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 25 + 5);
  // A character the face lacks adds nothing.
  EXPECT_EQ(Measure(u"A\uE000").width, a.width);
}

TEST_F(FontLibraryTest, RendersWhiteGlyphsWithCoverageAsAlphaIntoATextureOfTheTextsSize) {
  TextTexture* text = nullptr;
  ASSERT_EQ(font->RenderText(u"Ag", &text), kOk);
  ASSERT_NE(text, nullptr);
  const TextMeasure measure = Measure(u"Ag");
  uint32_t width = 0;
  uint32_t height = 0;
  text->GetSize(&width, &height);
  // The texture is one column wider than the measured text. With one line at line height 25 it is
  // 25 rows high, held in a single managed texture with one level.
  EXPECT_EQ(width, static_cast<uint32_t>(measure.width) + 1);
  EXPECT_EQ(height, 25u);
  ASSERT_NE(text->GetTexture(), nullptr);
  ASSERT_EQ(text->GetTexture()->Count(), 1);
  EXPECT_EQ(text->GetTexture()->At(0)->storedWidth, width);
  EXPECT_EQ(text->GetTexture()->At(0)->flags, kTextureManaged);
  EXPECT_EQ(device.FindTexture(text->DeviceTexture())->levels, 1u);

  const std::vector<uint32_t> pixels = Pixels(*text);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
  int covered = 0;
  // Every pixel a glyph touches is white in its colour bytes, with coverage in the alpha byte.
  // Untouched pixels stay 0.
  for (uint32_t pixel : pixels) {
    if (pixel == 0) continue;
    ++covered;
    EXPECT_EQ(pixel & 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_NE(pixel >> 24, 0u);
  }
  EXPECT_GT(covered, 20);
  EXPECT_EQ(pixels[0], 0u);  // the top-left corner stays clear
  // "g" descends below the baseline (row 22) and "A" does not reach the last column.
  bool belowBaseline = false;
  // The baseline is row 22 (the ascender), so any covered pixel from row 23 down belongs to the
  // descending "g".
  for (uint32_t y = 23; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) belowBaseline |= pixels[y * width + x] != 0;
  }
  EXPECT_TRUE(belowBaseline);
  for (uint32_t y = 0; y < height; ++y) EXPECT_EQ(pixels[y * width + width - 1], 0u);

  const platform::ObjectId id = text->DeviceTexture();
  font->ReleaseText(&text);
  // Releasing the text also removes its texture from the device.
  EXPECT_EQ(device.FindTexture(id), nullptr);
}

TEST_F(FontLibraryTest, EmptyTextIsOnePixelWideAndFailuresReportOne) {
  TextTexture* text = nullptr;
  ASSERT_EQ(font->RenderText(u"", &text), kOk);
  uint32_t width = 0;
  uint32_t height = 0;
  text->GetSize(&width, &height);
  // Empty text measures 0 wide; the extra column makes it 1.
  EXPECT_EQ(width, 1u);
  EXPECT_EQ(height, 25u);
  font->ReleaseText(&text);

  EXPECT_EQ(font->RenderText(nullptr, &text), kFontBadText);
  // A queued device error makes the texture creation fail. The call returns kFontTextureFailure
  // and leaves `text` null.
  device.createTextureResults.Push(platform::kD3dErrOutOfVideoMemory);
  EXPECT_EQ(font->RenderText(u"A", &text), kFontTextureFailure);
  EXPECT_EQ(text, nullptr);
  device.lockRectResults.Push(platform::kD3dErrInvalidCall);
  EXPECT_EQ(font->RenderText(u"A", &text), kFontTextureFailure);
  // A failed lock also returns kFontTextureFailure, and no texture remains on the device
  // afterwards.
  EXPECT_EQ(device.TextureCount(), 0u);
  FontStyle negative;
  negative.size = -5;
  font->SetStyle(negative);
  EXPECT_EQ(font->RenderText(u"A", &text), kFontBadText);
}

TEST_F(FontLibraryTest, AMissingGlyphIsSkippedInDrawing) {
  TextTexture* plain = nullptr;
  TextTexture* missing = nullptr;
  ASSERT_EQ(font->RenderText(u"AB", &plain), kOk);
  ASSERT_EQ(font->RenderText(u"A\uE000B", &missing), kOk);
  // Equal pixel vectors show that the glyph the face lacks is neither drawn nor given an advance.
  // The texture size is unchanged as well.
  EXPECT_EQ(Pixels(*plain), Pixels(*missing));
  font->ReleaseText(&plain);
  font->ReleaseText(&missing);
}

// The game's hooks put the font engine's memory into the Heap. The heap singleton is configured
// only in a child process, so this process's own allocations never land in an arena.
// Exits 0 when the font engine's memory comes from the Heap, else with the failing step.
[[noreturn]] void RenderThroughTheHeap() {
  platform::RecordingDevice device;
  Renderer::Instance().device = &device;
  // Before the heap is configured the engine cannot start.
  if (FontLibrary::Initialize(FontLibrary::HeapHooks()) != kFontEngineFailure) std::exit(2);
  FontLibrary::Finalize();
  HeapConfig config{64u << 20, 4096, 0, 1, nullptr};
  if (Heap::Instance().Configure(&config) != kOk) std::exit(3);
  const uint32_t before = Heap::Instance().GetLiveCount();
  if (FontLibrary::Initialize(FontLibrary::HeapHooks()) != kOk) std::exit(4);
  if (FontLibrary::Instance()->LoadFace(kSystemFont) != kOk) std::exit(5);
  // The face must raise the heap's live count above its value before the start, or the engine's
  // memory did not come from the heap.
  if (Heap::Instance().GetLiveCount() <= before) std::exit(6);
  TextTexture* text = nullptr;
  if (FontLibrary::Instance()->RenderText(u"Heap", &text) != kOk) std::exit(7);
  FontLibrary::Instance()->ReleaseText(&text);
  FontLibrary::Finalize();
  std::exit(0);
}

TEST(FontLibraryHeap, TheGamesHooksAllocateFromTheHeap) {
  // The threadsafe style re-runs the test binary for the child, so the heap configured there never
  // touches this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RenderThroughTheHeap(), testing::ExitedWithCode(0), "");
}

// Glyph placement by the pinned face's literal metrics at 24 pixels (ascender 22, line height
// 25; advances 12; "B" bearing x 1, y 18, bitmap 10 x 17; "." bearing 2, 3, 4 x 3; "g" bearing
// 1, 13, 10 x 16) with letter spacing 3 and line spacing 2. "B" is placed at left 1, top 22 - 18;
// "." at x 12 + 3 plus 2, top 22 - 3; after the line feed y = 25 + 2 and "g" at left 1, top 22 - 13.
// The texture is (15 + 15) + 1 wide and 2 x 27 high.
TEST_F(FontLibraryTest, GlyphsArePlacedByAdvanceBearingsAndSpacing) {
  FontStyle style;
  style.letterSpacing = 3;
  style.lineSpacing = 2;
  font->SetStyle(style);
  TextTexture* text = nullptr;
  ASSERT_EQ(font->RenderText(u"B.\ng", &text), kOk);
  uint32_t width = 0;
  uint32_t height = 0;
  text->GetSize(&width, &height);
  // Width is (12 + 3) + (12 + 3) + 1 = 31, and height is 2 x (25 + 2) = 54.
  ASSERT_EQ(width, 31u);
  ASSERT_EQ(height, 54u);
  const std::vector<uint32_t> pixels = Pixels(*text);
  struct Box {
    // The start values stay in place when a region holds no covered pixel, so an empty region
    // matches no real box.
    int left = 1000, right = -1, top = 1000, bottom = -1;
    bool operator==(const Box&) const = default;
  };
  // The covered pixels inside [x0, x1) x [y0, y1).
  auto box = [&](int x0, int x1, int y0, int y1) {
    Box b;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (pixels[y * width + x] == 0) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    }
    return b;
  };
  // Worked example for "B": left 1 to 1 + 10 - 1 = 10, top 22 - 18 = 4 to 4 + 17 - 1 = 20.
  EXPECT_TRUE((box(0, 15, 0, 27) == Box{1, 10, 4, 20}));
  // Worked example for ".": left 15 + 2 = 17 to 20, top 22 - 3 = 19 to 21.
  EXPECT_TRUE((box(15, 31, 0, 27) == Box{17, 20, 19, 21}));
  // Worked example for "g": the second line starts at 27, so top is 27 + 9 = 36 and bottom 36 + 16
  // - 1 = 51.
  EXPECT_TRUE((box(0, 31, 27, 54) == Box{1, 10, 36, 51}));
  font->ReleaseText(&text);
}

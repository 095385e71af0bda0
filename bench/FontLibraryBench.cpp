// Glyph rendering throughput of the font library for one line of 20 characters (kana, kanji and
// Latin letters, as names and messages mix them) at the default 24 pixels: the whole RenderText
// path into a text texture on the recording device, and measuring plus drawing alone into memory.
// Items are glyphs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "graphics/render/Renderer.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"
#include "platform/video/RecordingDevice.h"

namespace {

constexpr char16_t kLine[] = u"ＶＯＲＬＡＸ対戦モードPlayer 01";
constexpr int kGlyphs = 20;
static_assert(sizeof(kLine) / sizeof(kLine[0]) - 1 == kGlyphs);

bool StartFont(benchmark::State& state) {
  if (FontLibrary::Instance() == nullptr &&
      FontLibrary::Initialize({nullptr, nullptr, nullptr}) != kOk) {
    state.SkipWithError("the font engine did not start");
    return false;
  }
  if (FontLibrary::Instance()->LoadFace("c:\\windows\\fonts\\MSGOTHIC.TTC") != kOk) {
    state.SkipWithError("the system font is missing");
    return false;
  }
  return true;
}

void BM_FontRenderTextLine20(benchmark::State& state) {
  platform::RecordingDevice device;
  device.logCalls = false;
  Renderer::Instance().device = &device;
  if (!StartFont(state)) return;
  FontLibrary& font = *FontLibrary::Instance();
  for (auto _ : state) {
    TextTexture* text = nullptr;
    if (font.RenderText(kLine, &text) != kOk) state.SkipWithError("RenderText failed");
    font.ReleaseText(&text);
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
  FontLibrary::Finalize();
  Renderer::Instance().device = nullptr;
}
BENCHMARK(BM_FontRenderTextLine20);

void BM_FontMeasureAndDrawLine20(benchmark::State& state) {
  if (!StartFont(state)) return;
  FontLibrary& font = *FontLibrary::Instance();
  TextTexture* sizing = nullptr;
  platform::RecordingDevice device;
  device.logCalls = false;
  Renderer::Instance().device = &device;
  font.RenderText(u"", &sizing);  // sets the face's size
  font.ReleaseText(&sizing);
  const TextMeasure measure = font.MeasureText(kLine);
  const uint32_t pitch = static_cast<uint32_t>(measure.width) + 1;
  const uint32_t height = static_cast<uint32_t>(measure.height);
  std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * height);
  for (auto _ : state) {
    const TextMeasure measured = font.MeasureText(kLine);
    font.DrawText(kLine, measured, pixels.data(), pitch, height);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
  FontLibrary::Finalize();
  Renderer::Instance().device = nullptr;
}
BENCHMARK(BM_FontMeasureAndDrawLine20);

}  // namespace

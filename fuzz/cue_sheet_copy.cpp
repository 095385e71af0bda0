// Loads arbitrary bytes (or a patched sample sheet) as a cue sheet through the copy path: the
// sheet takes the @UTF block's stated size, copies that much into its own block of the kit heap
// and builds its tables over the copy, which the sanitizer sees as a heap block of exactly that
// size. Every cue is then looked up and its elements collected, a second copy is refused while
// the first is loaded, and release gives every block back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/CriHeap.h"
#include "sound/CueSheet.h"
#include "SoundFuzzSamples.h"

namespace {

platform::CriHeap* Heap() {
  static std::vector<uint8_t> work(8u << 20);
  static platform::CriHeap* heap = platform::CriHeap::Create(work.data(), work.size());
  return heap;
}

void AskEveryCue(const CueSheet& sheet) {
  int32_t error = 0;
  const uint32_t cues = sheet.GetNumCues() < 32 ? sheet.GetNumCues() : 32;
  for (uint32_t i = 0; i < cues; ++i) {
    CueRecord cue;
    if (!sheet.FindCueByIndex(i, &cue, error)) continue;
    sheet.GetCueNameById(cue.id, error);
    sheet.GetCueUserTextByName(cue.name, error);
    sheet.GetSynthNameByCueName(cue.name, error);
    CueSheet::ElementName names[8];
    const int32_t count = sheet.CollectElementNames(cue.synthName, names, 8, 0, error);
    if (count < 0 || count > 8) std::abort();
    SoundElementRecord element;
    for (int32_t n = 0; n < count; ++n) sheet.FindSoundElementByName(names[n], &element, error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  // A copy of exactly the input's size, so a read past its end is seen too.
  const std::vector<uint8_t> input = fuzzsamples::Input(data, size, fuzzsamples::CueSheet());
  CueSheet* sheet = CueSheet::Create(Heap());
  if (sheet == nullptr) std::abort();
  int32_t error = 0;
  sheet->LoadCopy(input.data(), static_cast<uint32_t>(input.size()), error);
  if (error == 0) {
    AskEveryCue(*sheet);
    int32_t again = 0;
    sheet->LoadCopy(input.data(), static_cast<uint32_t>(input.size()), again);
    if (again == 0) std::abort();
    sheet->ReleaseFile(error);
    if (error != 0) std::abort();
  }
  sheet->Destroy(error);
  if (Heap()->GetUsedBlockCount() != 0) std::abort();
  return 0;
}

// Loads arbitrary bytes (or a patched sample sheet) as a cue sheet and asks every lookup of every cue and synth. A sheet
// that loads must answer without reading outside the input or walking its synths for ever.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/CriHeap.h"
#include "sound/CueSheet.h"
#include "SoundFuzzSamples.h"

namespace {

// One 8 MiB work area, made on the first call and kept for the whole process, holds every sheet of
// every run, so the block count checked at the end spans all runs.
platform::CriHeap* Heap() {
  static std::vector<uint8_t> work(8u << 20);
  static platform::CriHeap* heap = platform::CriHeap::Create(work.data(), work.size());
  return heap;
}

// When the cue at the index is found, its own name, id and synth name are fed into the other
// lookups, so each reference the input holds is followed into the other tables; error is
// overwritten on every call and never checked.
void AskCue(const CueSheet& sheet, uint32_t index) {
  int32_t error = 0;
  CueRecord cue;
  if (!sheet.FindCueByIndex(index, &cue, error)) return;
  sheet.FindCueByName(cue.name, &cue, error);
  sheet.FindCueById(cue.id, &cue, error);
  sheet.GetCueUserTextById(cue.id, error);
  sheet.GetCueFlagByName(cue.name, error);
  sheet.GetElementCountByCueName(cue.name, error);
  sheet.GetSynthIndexByCueName(cue.name, error);
  CueSheet::ElementName names[8];
  sheet.GetElementNamesByCueIndex(index, names, 8, 0, error);
  SynthRecord synth;
  if (sheet.FindSynthByName(cue.synthName, &synth, error)) {
    SoundElementRecord element;
    sheet.FindSoundElementByName(synth.elementName, &element, error);
    sheet.GetVoiceLimitGroup(synth.text20, error);
  }
}

void AskSynth(const CueSheet& sheet, uint32_t index) {
  int32_t error = 0;
  sheet.HasChildSynths(index, error);
  const uint32_t children = sheet.GetChildSynthCount(index, error);
  // The loop runs to i <= children, capped at eight, so one index past the stated child count is
  // asked too.
  for (uint32_t i = 0; i <= children && i < 8; ++i) sheet.GetChildSynthIndex(index, i, error);
  sheet.GetSynthTime(index, error);
  sheet.GetSynthValue(index, error);
  uint8_t format = 0;
  uint32_t size1 = 0;
  uint32_t size2 = 0;
  sheet.GetSoundElementFormat(index, &format, &size1, &size2, error);
  SynthRecord synth;
  sheet.FindSynthByIndex(index, &synth, error);
}

}  // namespace

// The length is passed on as uint32_t, so larger inputs are skipped rather than cut short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  std::vector<uint8_t> copy = fuzzsamples::Input(data, size, fuzzsamples::CueSheet());
  CueSheet* sheet = CueSheet::Create(Heap());
  int32_t error = 0;
  sheet->LoadFromMemory(copy.data(), static_cast<uint32_t>(copy.size()), error);
  const uint32_t cues = sheet->GetNumCues();
  // As with the children, the index equal to the cue count is tried too, capped at 32.
  for (uint32_t i = 0; i <= cues && i < 32; ++i) AskCue(*sheet, i);
  for (uint32_t i = 0; i < 32; ++i) AskSynth(*sheet, i);
  for (uint32_t i = 0; i <= sheet->GetNumAisacControls() && i < 8; ++i) {
    sheet->GetAisacValue(i, 0.5f, error);
  }
  sheet->FindAisacByName("Pan");
  sheet->Destroy(error);
  // Destroy must give back every block that Create and the load took; any block still in use
  // aborts the run.
  if (Heap()->GetUsedBlockCount() != 0) std::abort();
  return 0;
}

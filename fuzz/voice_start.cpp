// Starts voices from arbitrary cue-sheet data: every cue of a sheet read from the input (or a
// patched sample sheet) is played, which reads its synths' sound elements and starts each as
// an ADX waveform in memory or, for an element without data, as a stream opened by the
// element's name under the sheet's stream path, which the input gives too. The voices are
// rendered and updated for a while and stopped; every block must be back in the kit heap.
//
// Input: byte 0 is the length n of the stream path, bytes 1..n the path (cut at the input's
// end), the rest the sheet as the other sound targets take it (first byte even: the data
// itself; odd: patches of the sample sheet). The stream archive is a fixed sample with a stored
// and a compressed waveform.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/AudioKit.h"
#include "platform/audio/CriAuObject.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/CriFsManagerCpk.h"
#include "platform/audio/CriFsMemory.h"
#include "platform/audio/CriHeap.h"
#include "platform/audio/CriSrBasic.h"
#include "platform/audio/KitVoice.h"
#include "platform/system/CriticalSection.h"
#include "platform/system/Thread.h"
#include "sound/CueSheet.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CpkWriter.h"
#include "tools/datagen/CueSheetWriter.h"
#include "SoundFuzzSamples.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kMaxCues = 8;

// A sheet whose cues play a waveform in memory, a streamed one, a compressed streamed one and a
// synth of all three children.
const std::vector<uint8_t>& SampleSheet() {
  static const std::vector<uint8_t> sheet = [] {
    datagen::CueSheetWriter writer;
    writer.cues = {{"memory", 1, "m", "", 0}, {"stream", 2, "s", "", 0},
                   {"packed", 3, "p", "", 0}, {"all", 4, "both", "", 0}};
    datagen::SynthDef m;
    m.name = "m";
    m.element = "tone";
    m.voiceLimitGroup = "g";
    datagen::SynthDef s;
    s.name = "s";
    s.element = "stream_tone";
    datagen::SynthDef p;
    p.name = "p";
    p.element = "stream_packed";
    datagen::SynthDef both;
    both.name = "both";
    both.kind = 1;
    both.children = {"m", "s", "p"};
    writer.synths = {m, s, p, both};
    writer.elements = {
        {"tone", datagen::EncodeAdx({datagen::MakeTone(440, 0.01f, 0.5f, kRate)}, {}), 0, 0, 0, 0, 0},
        {"stream_tone", {}, 0, 0, 0, 0, 0},
        {"stream_packed", {}, 0, 0, 0, 0, 0}};
    writer.voiceLimitGroups = {{"g", 1}};
    return writer.Build();
  }();
  return sheet;
}

const std::vector<uint8_t>& StreamArchive() {
  static const std::vector<uint8_t> archive = [] {
    const std::vector<float> tone = datagen::MakeTone(660, 0.02f, 0.5f, kRate);
    datagen::CpkWriter writer;
    writer.Add({"", "stream_tone", 0, datagen::EncodeAdx({tone, tone}, {}), false, 0, ""});
    writer.Add({"", "stream_packed", 1, datagen::EncodeAdx({std::vector<float>(9000, 0.0f)}, {}),
                true, 0, ""});
    return writer.Build();
  }();
  return archive;
}

struct Kit {
  std::vector<uint8_t> work = std::vector<uint8_t>(16u << 20);
  platform::CriHeap* heap = nullptr;
  platform::MemoryReaderFactory files;
  platform::CriSrBasic* renderer = nullptr;
  platform::CriAuObject* object = nullptr;
  platform::CriAuPlayer* player = nullptr;
  platform::CriFsManagerCpk* manager = nullptr;
  uint32_t baseBlocks = 0;
};

Kit& TheKit() {
  static Kit* kit = [] {
    auto* made = new Kit;
    made->heap = platform::CriHeap::Create(made->work.data(), made->work.size());
    platform::CriFsInitialize();
    if (platform::CriStreamBuffers::Create(made->heap, 0x87000) != 0) std::abort();
    made->renderer = platform::CriSrBasic::Create(made->heap, kRate, 128, 16, 2);
    int32_t error = 0;
    made->object = platform::CriAuObject::Create(made->heap, made->renderer, "FUZZ", 4, error);
    made->player = made->object->CreatePlayer(error);
    made->files.AddFile("Stream.cpk", StreamArchive().data(), StreamArchive().size());
    made->manager = platform::CriFsManagerCpk::Create(made->heap, 0, &made->files, error);
    made->manager->BindFile("Stream.cpk", error);
    for (int i = 0; i < 50 && made->manager->GetStatus() == platform::CriFsManagerCpk::kStatusBusy; ++i) {
      platform::CriKitUpdate();
    }
    if (made->manager->GetStatus() != platform::CriFsManagerCpk::kStatusReady) std::abort();
    made->baseBlocks = made->heap->GetUsedBlockCount();
    return made;
  }();
  return *kit;
}

void Render(Kit& kit, uint32_t frames) {
  std::vector<float> left(frames);
  std::vector<float> right(frames);
  float* buffers[2] = {left.data(), right.data()};
  kit.renderer->Render(2, buffers, frames);
  platform::CriKitUpdate();
}

bool AnyVoiceActive(Kit& kit) {
  platform::ScopedLock hold(kit.renderer->GetLock());
  for (uint32_t v = 0; v < kit.renderer->GetVoiceCount(); ++v) {
    if (kit.renderer->GetVoice(v)->IsActive()) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x100000) return 0;
  Kit& kit = TheKit();
  const size_t pathLength = data[0] < size - 1 ? data[0] : size - 1;
  const std::string path(reinterpret_cast<const char*>(data + 1), pathLength);
  const std::vector<uint8_t> input =
      fuzzsamples::Input(data + 1 + pathLength, size - 1 - pathLength, SampleSheet());

  CueSheet* sheet = CueSheet::Create(kit.heap);
  int32_t error = 0;
  sheet->LoadFromMemory(input.data(), static_cast<uint32_t>(input.size()), error);
  if (error == 0) {
    kit.object->AttachCueSheet(sheet, error);
    sheet->SetStreamSource(kit.manager, path.c_str(), error);
    const uint32_t cues = sheet->GetNumCues() < kMaxCues ? sheet->GetNumCues() : kMaxCues;
    for (uint32_t i = 0; i < cues; ++i) {
      CueRecord cue;
      if (!sheet->FindCueByIndex(i, &cue, error)) continue;
      kit.player->SetCueById(sheet, cue.id, error);
      kit.player->Start(error);
      for (int step = 0; step < 4; ++step) Render(kit, 256);
      kit.player->Update(error);
    }
    kit.object->StopAll(1, error);
    // A compressed stream may still be on the decompression job: its voice is freed, and its
    // blocks come back, when the job has finished.
    for (int step = 0; step < 500 && AnyVoiceActive(kit); ++step) {
      Render(kit, 16);
      platform::Sleep(1);
    }
    kit.object->DetachCueSheet(sheet, error);
  }
  sheet->Destroy(error);
  // A stream closed during its decompression leaves the buffer to the job, which frees it when
  // the decode ends.
  for (int wait = 0; wait < 5000 && kit.heap->GetUsedBlockCount() != kit.baseBlocks; ++wait) {
    platform::Sleep(1);
  }
  if (kit.heap->GetUsedBlockCount() != kit.baseBlocks) std::abort();
  return 0;
}

// Mounts arbitrary bytes (or a patched sample archive) as a CPK archive through the memory file system, then looks up and
// reads every entry it lists (decompressing LAYLA entries on the decompression job). Nothing
// may be read outside the archive and every lookup must end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/CriFsMemory.h"
#include "platform/audio/CriHeap.h"
#include "platform/system/Thread.h"
#include "sound/CpkFileReader.h"
#include "sound/CriCpkCore.h"
#include "sound/CriFsDecompressor.h"
#include "SoundFuzzSamples.h"

namespace {

platform::CriHeap* Heap() {
  static std::vector<uint8_t> work(16u << 20);
  static platform::CriHeap* heap = platform::CriHeap::Create(work.data(), work.size());
  return heap;
}

// The job's worker thread waits on the heap's memory: the job is destroyed at exit before the
// heap's storage goes (exit handlers run in the reverse order of their registration).
CriFsDecompressor* Decompressor() {
  static CriFsDecompressor* job = [] {
    int32_t error = 0;
    CriFsDecompressor* made = CriFsDecompressor::Create(Heap(), error);
    std::atexit([] { Decompressor()->Destroy(); });
    return made;
  }();
  return job;
}

void ReadEntry(const CpkArchiveRef& archive, const std::string& path) {
  CpkFileReader reader(archive);
  reader.OpenEntry(path.c_str());
  platform::CriFsReader::Status status = reader.GetStatus();
  for (int i = 0; i < 2000 && status == platform::CriFsReader::kBusy; ++i) {
    platform::Sleep(0);
    status = reader.GetStatus();
  }
  if (status != platform::CriFsReader::kComplete || reader.GetFileSize() > (1u << 20)) return;
  std::vector<uint8_t> out(reader.GetFileSize());
  reader.Read(out.data(), out.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy = fuzzsamples::Input(data, size, fuzzsamples::Archive());
  platform::MemoryReaderFactory files;
  files.AddFile("fuzz.cpk", copy.data(), copy.size());
  CriCpkCore* core = CriCpkCore::Create(Heap());
  int32_t error = 0;
  core->Mount(&files, "fuzz.cpk", 0, 0, error);
  for (int step = 0; step < 16 && !core->IsReady() && !core->IsError(); ++step) {
    core->ExecuteMount(error);
  }
  if (core->IsReady()) {
    const CpkArchiveRef archive = {core, Decompressor(), "", Heap()};
    CpkEntry entry;
    for (uint32_t i = 0; i < 16 && core->GetFileByIndex(&entry, i); ++i) {
      std::string path = entry.directory != nullptr ? entry.directory : "";
      if (!path.empty()) path += "/";
      path += entry.name != nullptr ? entry.name : "";
      CpkFileInfo info;
      core->FindFileByName(&info, path.c_str());
      ReadEntry(archive, path);
    }
    for (uint32_t id = 0; id < 8; ++id) {
      CpkFileInfo info;
      if (core->FindFileById(&info, id)) ReadEntry(archive, "CPKID:00000000" + std::to_string(id));
    }
  }
  core->Destroy();
  if (files.GetLiveReaders() != 0) std::abort();
  return 0;
}

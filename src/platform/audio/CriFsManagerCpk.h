#pragma once
// A CPK manager of the audio kit: one stream channel that mounts one archive file and opens the
// entries of it, with its own LAYLA decompression job. Binding and mounting step on in the kit's
// update; the status tells callers when the archive can be used.
#include <cstdint>
#include <string>

#include "platform/audio/CriFs.h"

class CriCpkCore;
class CriFsDecompressor;

namespace platform {

class CriHeap;

class CriFsManagerCpk : public CriFsManager {
 public:
  enum Status : int32_t { kStatusNone = 0, kStatusBusy = 1, kStatusReady = 2, kStatusError = 3 };

  // Null (error -3) when the heap cannot hold it.
  static CriFsManagerCpk* Create(CriHeap* heap, uint32_t channel, CriFsReaderFactory* factory,
                                 int32_t& error);
  void Release();

  // Starts mounting the archive at path (a game path); error -1 when a mount is still running.
  void BindFile(const char* path, int32_t& error);
  int32_t GetStatus() const;
  void Unbind();
  uint32_t GetChannel() const { return channel_; }
  CriCpkCore* GetCore() const { return core_; }
  // One step of the mount (the kit update calls it).
  void Execute();

  bool GetFileSize(const char* path, uint64_t* size) override;
  // A reader of an entry of the mounted archive (it may still be decompressing).
  CriFsReader* OpenFile(const char* path) override;
  void CloseFile(CriFsReader* reader) override;

 private:
  explicit CriFsManagerCpk(CriFsReaderFactory* factory) : CriFsManager(factory) {}

  CriHeap* heap_ = nullptr;
  uint32_t channel_ = 0;
  CriCpkCore* core_ = nullptr;
  CriFsDecompressor* decompressor_ = nullptr;
};

}  // namespace platform

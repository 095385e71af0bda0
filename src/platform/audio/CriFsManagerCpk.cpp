/*
 * Builds a CPK manager on the kit heap together with its archive core and decompressor, and hands
 * out readers of the archive's entries, also on that heap. BindFile starts a mount and Execute
 * advances it, while GetStatus maps the core's state for callers.
 */
#include "platform/audio/CriFsManagerCpk.h"

#include <new>

#include "platform/audio/AudioKit.h"
#include "platform/audio/CriHeap.h"
#include "platform/audio/KitError.h"
#include "sound/CpkFileReader.h"
#include "sound/CriCpkCore.h"
#include "sound/CriFsDecompressor.h"

namespace platform {

CriFsManagerCpk* CriFsManagerCpk::Create(CriHeap* heap, uint32_t channel,
                                         CriFsReaderFactory* factory, int32_t& error) {
  error = kKitOk;
  void* memory = heap != nullptr ? heap->Alloc(sizeof(CriFsManagerCpk), "CriFsManagerCpk", 16)
                                 : nullptr;
  if (memory == nullptr) {
    error = kKitNoMemory;
    return nullptr;
  }
  // Constructed in heap memory; Release undoes this with an explicit destructor call and Free,
  // never delete.
  CriFsManagerCpk* manager = new (memory) CriFsManagerCpk(factory);
  manager->heap_ = heap;
  manager->channel_ = channel;
  manager->core_ = CriCpkCore::Create(heap);
  manager->decompressor_ = CriFsDecompressor::Create(heap, error);
  if (manager->core_ == nullptr || manager->decompressor_ == nullptr) {
    // Release skips a missing core or decompressor, so a half-built manager is torn down the same
    // way.
    manager->Release();
    error = kKitNoMemory;
    return nullptr;
  }
  RegisterCpkManager(manager);
  return manager;
}

void CriFsManagerCpk::Release() {
  UnregisterCpkManager(this);
  if (core_ != nullptr) core_->Destroy();
  if (decompressor_ != nullptr) decompressor_->Destroy();
  // heap_ is copied out because members are not read once the destructor has run.
  CriHeap* heap = heap_;
  this->~CriFsManagerCpk();
  heap->Free(this);
}

void CriFsManagerCpk::BindFile(const char* path, int32_t& error) {
  core_->Mount(GetReaderFactory(), path, 0, 0, error);
}

int32_t CriFsManagerCpk::GetStatus() const {
  // Ready is checked before error, and an idle core reports kStatusNone.
  if (core_->IsReady()) return kStatusReady;
  if (core_->IsError()) return kStatusError;
  return core_->GetState() == CriCpkCore::kStateIdle ? kStatusNone : kStatusBusy;
}

void CriFsManagerCpk::Unbind() { core_->Unmount(); }

void CriFsManagerCpk::Execute() {
  int32_t error = kKitOk;
  core_->ExecuteMount(error);
}

bool CriFsManagerCpk::GetFileSize(const char* path, uint64_t* size) {
  CpkFileInfo info;
  // A path that parses as a numeric ID is looked up by ID and any other path by name. The size
  // reported is the entry's extracted size.
  const int64_t id = ParseCpkId(path);
  const bool found = id >= 0 ? core_->FindFileById(&info, static_cast<uint32_t>(id))
                             : core_->FindFileByName(&info, path);
  *size = found ? info.extractedSize : 0;
  return found;
}

CriFsReader* CriFsManagerCpk::OpenFile(const char* path) {
  void* memory = heap_->Alloc(sizeof(CpkFileReader), "CriFsReaderCpk", 16);
  if (memory == nullptr) return nullptr;
  CpkFileReader* reader = new (memory) CpkFileReader({core_, decompressor_, "", heap_});
  reader->OpenEntry(path);
  return reader;
}

void CriFsManagerCpk::CloseFile(CriFsReader* reader) {
  if (reader == nullptr) return;
  // Mirrors OpenFile: the virtual destructor runs, then the heap takes the memory back, with no
  // reader factory involved.
  reader->~CriFsReader();
  heap_->Free(reader);
}

}  // namespace platform

/*
 * Each query loads the attached SharedFile with acquire order, pairing with the loader's release
 * store, and gives null, -1 or idle while none is attached; Close hands the request to its owner.
 */
#include "io/FileRequest.h"

#include "io/FileSystem.h"
#include "io/SharedFile.h"

int32_t FileRequest::Close() { return owner_ != nullptr ? owner_->Close(this) : 0; }

void* FileRequest::GetData() const {
  const SharedFile* file = file_.load(std::memory_order_acquire);
  return file != nullptr ? file->GetData() : nullptr;
}

int32_t FileRequest::GetSize() const {
  const SharedFile* file = file_.load(std::memory_order_acquire);
  return file != nullptr ? file->GetSize() : -1;
}

int32_t FileRequest::GetStatus() const {
  const SharedFile* file = file_.load(std::memory_order_acquire);
  return file != nullptr ? file->GetStatus() : kFileIdle;
}

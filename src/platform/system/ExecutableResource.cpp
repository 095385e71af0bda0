/*
 * Keeps up to 16 resources in a fixed table keyed by "type\name". LockResource returns an entry
 * that is already loaded, or reads the file into the first free slot; ReleaseResources frees them
 * all.
 */
#include "platform/system/ExecutableResource.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/HostFile.h"

namespace platform {

namespace {

constexpr int kMaxResources = 16;
constexpr int64_t kMaxResourceBytes = 16 * 1024 * 1024;

struct LoadedResource {
  std::string key;
  void* data = nullptr;
  uint32_t size = 0;
};

LoadedResource g_resources[kMaxResources];

const char* ExtensionOf(const char* type) {
  if (std::strcmp(type, "AS_TEXTURE") == 0) return ".dds";
  if (std::strcmp(type, "AS_SOUND") == 0) return ".wav";
  return ".bin";
}

bool ReadWhole(const std::string& gamePath, LoadedResource* out) {
  const int file = OpenHostFile(gamePath.c_str(), FileAccess::kRead);
  if (file == kInvalidFile) return false;
  const int64_t size = HostFileSize(file);
  // Empty files and files over 16 MiB are refused before any allocation.
  bool ok = size > 0 && size <= kMaxResourceBytes;
  void* data = ok ? std::malloc(static_cast<size_t>(size)) : nullptr;
  // A short read counts as a failure, and the buffer is freed below.
  ok = data != nullptr && ReadHostFileAt(file, data, static_cast<uint32_t>(size), 0) == size;
  CloseHostFile(file);
  if (!ok) {
    std::free(data);
    return false;
  }
  out->data = data;
  out->size = static_cast<uint32_t>(size);
  return true;
}

}  // namespace

const void* LockResource(const char* name, const char* type, uint32_t* size) {
  if (size != nullptr) *size = 0;
  if (name == nullptr || type == nullptr) return nullptr;
  // For type "AS_SOUND" and name "coin" the key is "AS_SOUND\coin", and the file read is
  // "resources\AS_SOUND\coin.wav".
  const std::string key = std::string(type) + "\\" + name;
  LoadedResource* free = nullptr;
  for (LoadedResource& resource : g_resources) {
    if (resource.data != nullptr && resource.key == key) {
      if (size != nullptr) *size = resource.size;
      return resource.data;
    }
    // Only the first empty slot is kept, and the scan goes on, so a loaded match later in the
    // table still wins.
    if (resource.data == nullptr && free == nullptr) free = &resource;
  }
  // With all 16 slots in use, a resource not yet loaded cannot be had, even when its file exists.
  if (free == nullptr) return nullptr;
  if (!ReadWhole("resources\\" + key + ExtensionOf(type), free)) return nullptr;
  free->key = key;
  if (size != nullptr) *size = free->size;
  return free->data;
}

void ReleaseResources() {
  for (LoadedResource& resource : g_resources) {
    std::free(resource.data);
    resource = LoadedResource{};
  }
}

}  // namespace platform

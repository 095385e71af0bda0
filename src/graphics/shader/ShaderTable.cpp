/*
 * Holds a growable list of owned ShaderEntry objects, each with a device shader object and a name.
 * The base class does storage, lookup and release, and the two singleton subclasses supply
 * CreateShader for their stage. Entries arrive through Add, either one at a time or from an EMB
 * pack, and are found by index or name. Clear releases device objects and frees the entries, while
 * the destructor frees only the entries.
 */
#include "graphics/shader/ShaderTable.h"

#include <cstring>

#include "graphics/resource/DeviceBuffers.h"
#include "graphics/render/Renderer.h"
#include "io/EmbContainer.h"
#include "platform/system/ProgramEnding.h"

// initialCapacity_ is kept so that Init can restore the same reservation after a Clear.
ShaderTable::ShaderTable(int32_t initialCapacity) : initialCapacity_(initialCapacity) {
  entries_.Reserve(initialCapacity);
}

void ShaderTable::Init() {
  Clear();
  entries_.Reserve(initialCapacity_);
}

// At program exit the device may be gone: entries are freed, device shaders left to it.
ShaderTable::~ShaderTable() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  for (int32_t i = 0; i < entries_.Count(); ++i) delete static_cast<ShaderEntry*>(entries_.At(i));
}

const ShaderEntry* ShaderTable::At(int32_t index) const {
  if (index < 0 || index >= entries_.Count()) return nullptr;
  return static_cast<const ShaderEntry*>(entries_.At(index));
}

Result ShaderTable::Add(const void* code, uint32_t size, const char* name) {
  ShaderEntry* entry = new ShaderEntry();
  if (entry == nullptr) return kErrOutOfMemory;
  platform::Device* device = Renderer::Instance().device;
  // Any failure, including a device call that reports success but leaves the id 0, releases what
  // was made and adds nothing.
  if (device == nullptr || name == nullptr || CreateShader(*device, code, size, &entry->shader) < 0 ||
      entry->shader == 0) {
    ReleaseDeviceObject(&entry->shader);
    delete entry;
    return kErrFailure;
  }
  // The name is copied up to its first '.', so "Foo.vso" is stored as "Foo". It is left
  // unterminated when all kShaderNameLength characters are used.
  for (uint32_t i = 0; i < kShaderNameLength && name[i] != '\0' && name[i] != '.'; ++i) {
    entry->name[i] = name[i];
  }
  if (!entries_.Append(entry)) {
    ReleaseDeviceObject(&entry->shader);
    delete entry;
    return kErrOutOfMemory;
  }
  return kOk;
}

Result ShaderTable::LoadPack(const void* image, uint32_t size) {
  const EmbContainer pack(image, size);
  if (!pack.IsValid()) return kErrFailure;
  // Shaders without names could never be found.
  if (!pack.HasNames()) return kErrBadData;
  // This guards the int32 count against overflow before reserving once for the whole pack.
  if (pack.Count() > static_cast<uint32_t>(INT32_MAX - entries_.Count())) return kErrBadData;
  entries_.Reserve(entries_.Count() + static_cast<int32_t>(pack.Count()));
  for (uint32_t i = 0; i < pack.Count(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    const Result result = Add(pack.ItemData(index), pack.ItemSize(index), pack.ItemName(index));
    // Loading stops at the first failing item; the items added before it stay.
    if (result != kOk) return result;
  }
  return kOk;
}

int32_t ShaderTable::FindByName(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < entries_.Count(); ++i) {
    // The comparison is case-sensitive and bounded by kShaderNameLength because stored names may
    // lack a terminator. A query carrying an extension never matches, since stored names stop at
    // '.'.
    if (std::strncmp(At(i)->name, name, kShaderNameLength) == 0) return i;
  }
  return -1;
}

void ShaderTable::Clear() {
  for (int32_t i = 0; i < entries_.Count(); ++i) {
    ShaderEntry* entry = static_cast<ShaderEntry*>(entries_.At(i));
    ReleaseDeviceObject(&entry->shader);
    delete entry;
  }
  entries_.Clear();
  // An emptied table keeps room for one entry.
  entries_.Reserve(1);
}

VertexShaderTable& VertexShaderTable::Instance() {
  static VertexShaderTable table;
  return table;
}

platform::HResult VertexShaderTable::CreateShader(platform::Device& device, const void* code,
                                                  uint32_t size, platform::ObjectId* shader) {
  // Each subclass differs only in this device call, which lets Add and LoadPack serve both stages.
  return device.CreateVertexShader(code, size, shader);
}

PixelShaderTable& PixelShaderTable::Instance() {
  static PixelShaderTable table;
  return table;
}

platform::HResult PixelShaderTable::CreateShader(platform::Device& device, const void* code,
                                                 uint32_t size, platform::ObjectId* shader) {
  return device.CreatePixelShader(code, size, shader);
}

#pragma once
// The tables of compiled vertex and pixel shaders. Each entry is a named device shader; its
// position is its shader index, which programs resolve when they are added. Shaders come from
// the built-in table (BuiltinShaders.h) and from the shader packs on disk ("#EMB" containers of
// compiled shader blobs, each registered under its entry name cut at the first ".").
#include <cstdint>

#include "core/PtrArray.h"
#include "core/Result.h"
#include "platform/video/Device.h"

constexpr uint32_t kShaderNameLength = 32;

// One named shader; owns its device shader.
struct ShaderEntry {
  platform::ObjectId shader = 0;
  char name[kShaderNameLength] = {};  // not terminated when all 32 are used
};

class ShaderTable {
 public:
  virtual ~ShaderTable();
  ShaderTable(const ShaderTable&) = delete;
  ShaderTable& operator=(const ShaderTable&) = delete;

  // Creates the shader from the blob and appends it under name (cut at its first ".", at most 32
  // characters). 0x80000000 when the device refuses it; nothing is appended then.
  Result Add(const void* code, uint32_t size, const char* name);
  // 0x80000000 without the "#EMB" magic (or with tables that do not fit the image),
  // 0x80000002 for a pack without names; otherwise adds the entries in order and stops at the
  // first failing Add with its code. 0 when all were added.
  Result LoadPack(const void* image, uint32_t size);
  // Case-sensitive over at most 32 characters; the first match, or -1.
  int32_t FindByName(const char* name) const;
  // Releases every device shader and entry; the table keeps room for one entry.
  void Clear();
  // Empty, with room for the built-in shaders of the stage.
  void Init();

  int32_t Count() const { return entries_.Count(); }
  // The entry at an index, or null outside the table.
  const ShaderEntry* At(int32_t index) const;

 protected:
  explicit ShaderTable(int32_t initialCapacity);
  int32_t initialCapacity_;
  virtual platform::HResult CreateShader(platform::Device& device, const void* code, uint32_t size,
                                         platform::ObjectId* shader) = 0;

 private:
  PtrArray entries_;
};

class VertexShaderTable : public ShaderTable {
 public:
  static constexpr int32_t kBuiltinCount = 15;
  // Built on first use with room for the 15 built-in shaders; cleared at program exit.
  static VertexShaderTable& Instance();
  VertexShaderTable() : ShaderTable(kBuiltinCount) {}

 protected:
  platform::HResult CreateShader(platform::Device& device, const void* code, uint32_t size,
                                 platform::ObjectId* shader) override;
};

class PixelShaderTable : public ShaderTable {
 public:
  static constexpr int32_t kBuiltinCount = 29;
  static PixelShaderTable& Instance();
  PixelShaderTable() : ShaderTable(kBuiltinCount) {}

 protected:
  platform::HResult CreateShader(platform::Device& device, const void* code, uint32_t size,
                                 platform::ObjectId* shader) override;
};

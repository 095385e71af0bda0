#pragma once
// The stand-in of D3DXCompileShader: it turns GLSL source (written as ShaderBlob.h describes)
// into a compiled shader blob for a profile. While a device that can check GLSL is installed as
// the validator, the source is compiled there and its errors come back in the error buffer, as
// the real compiler's would; without one only the profile and entry point are checked.
#include <cstdint>
#include <string>

#include "platform/video/Device.h"
#include "platform/video/ShaderBlob.h"

namespace platform {

// A block of bytes handed to the caller, who releases it.
class ShaderBuffer {
 public:
  static ShaderBuffer* Create(const void* data, uint32_t size);
  const void* Data() const { return data_; }
  uint32_t Size() const { return size_; }
  void Release();

 private:
  ShaderBuffer() = default;
  ~ShaderBuffer() = default;
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

class ShaderValidator {
 public:
  virtual ~ShaderValidator() = default;
  // True when the blob's GLSL compiles; otherwise the compiler's messages in *log.
  virtual bool ValidateShader(const ShaderBlobView& blob, std::string* log) = 0;
};

// Null removes the validator; the caller keeps it alive while it is installed.
void SetShaderValidator(ShaderValidator* validator);
ShaderValidator* GetShaderValidator();

// Profiles "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0"; the entry point must be "main". On success
// *code holds the blob; on failure *code is null, the result is a failure code and *errors (when
// errors is not null) holds the message text, terminated by a zero byte.
HResult CompileShader(const char* source, uint32_t length, const char* entryPoint,
                      const char* profile, ShaderBuffer** code, ShaderBuffer** errors);

}  // namespace platform

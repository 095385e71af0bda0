/*
 * Stands in for a shader compiler. It accepts only the four 2_0 and 3_0 profiles and the entry
 * point main. It packs the source text unchanged into a blob and asks the installed validator, if
 * there is one. It then hands back either the blob or a terminated error message as a ShaderBuffer
 * that the caller frees with Release.
 */
#include "platform/video/ShaderCompiler.h"

#include <cstring>
#include <new>

namespace platform {

namespace {

// There is one validator for the whole process, and it is not owned here. Null means shaders are
// not checked.
ShaderValidator* installedValidator = nullptr;

// Names must match exactly. For example, "ps_3_0" gives a pixel stage with model 3, while "vs_1_1"
// is rejected.
bool ParseProfile(const char* profile, ShaderStage* stage, uint32_t* model) {
  if (profile == nullptr) return false;
  const struct {
    const char* name;
    ShaderStage stage;
    uint32_t model;
  } kProfiles[] = {
      {"vs_2_0", ShaderStage::kVertex, 2},
      {"vs_3_0", ShaderStage::kVertex, 3},
      {"ps_2_0", ShaderStage::kPixel, 2},
      {"ps_3_0", ShaderStage::kPixel, 3},
  };
  for (const auto& known : kProfiles) {
    if (std::strcmp(profile, known.name) == 0) {
      *stage = known.stage;
      *model = known.model;
      return true;
    }
  }
  return false;
}

HResult Fail(const std::string& message, ShaderBuffer** errors) {
  if (errors != nullptr) {
    *errors = ShaderBuffer::Create(message.c_str(), static_cast<uint32_t>(message.size() + 1));
  }
  return kD3dFail;
}

}  // namespace

ShaderBuffer* ShaderBuffer::Create(const void* data, uint32_t size) {
  ShaderBuffer* buffer = new ShaderBuffer();
  if (buffer == nullptr) return nullptr;
  // A size of 0 still allocates one byte, so data_ is never null.
  buffer->data_ = new uint8_t[size > 0 ? size : 1];
  if (buffer->data_ == nullptr) {
    delete buffer;
    return nullptr;
  }
  if (size > 0) std::memcpy(buffer->data_, data, size);
  buffer->size_ = size;
  return buffer;
}

void ShaderBuffer::Release() {
  // This frees both the bytes and the buffer itself, so the pointer must not be used after the
  // call.
  delete[] data_;
  delete this;
}

void SetShaderValidator(ShaderValidator* validator) { installedValidator = validator; }

ShaderValidator* GetShaderValidator() { return installedValidator; }

HResult CompileShader(const char* source, uint32_t length, const char* entryPoint,
                      const char* profile, ShaderBuffer** code, ShaderBuffer** errors) {
  // Without somewhere to put code, the call fails before errors is touched.
  if (code == nullptr) return kD3dErrInvalidCall;
  *code = nullptr;
  if (errors != nullptr) *errors = nullptr;
  if (source == nullptr) return Fail("error: no source", errors);
  ShaderStage stage;
  uint32_t model;
  if (!ParseProfile(profile, &stage, &model)) {
    return Fail(std::string("error: unsupported profile ") + (profile ? profile : "(null)"), errors);
  }
  if (entryPoint == nullptr || std::strcmp(entryPoint, "main") != 0) {
    return Fail("error: the entry point must be main", errors);
  }
  // Exactly length bytes are taken, so the source needs no terminator.
  const std::vector<uint8_t> blob = BuildShaderBlob(stage, model, std::string(source, length));
  ShaderBlobView view;
  // The header built here is always valid, so a zero byte in the text is the only way this check
  // fails.
  if (!ParseShaderBlob(blob.data(), static_cast<uint32_t>(blob.size()), &view)) {
    return Fail("error: the source holds a zero byte", errors);
  }
  std::string log;
  if (installedValidator != nullptr && !installedValidator->ValidateShader(view, &log)) {
    // An empty log from the validator is replaced by a generic message.
    return Fail(log.empty() ? "error: the shader does not compile" : log, errors);
  }
  *code = ShaderBuffer::Create(blob.data(), static_cast<uint32_t>(blob.size()));
  return *code != nullptr ? kD3dOk : kErrOutOfMemory;
}

}  // namespace platform

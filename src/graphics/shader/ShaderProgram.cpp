#include "graphics/shader/ShaderProgram.h"

#include <cstdio>
#include <cstring>

#include "graphics/render/RenderCore.h"
#include "graphics/shader/ShaderParamNames.h"
#include "graphics/shader/ShaderTable.h"
#include "platform/system/MessageBox.h"

namespace {

enum class Section { kNone, kMatrix, kGlobal, kVsMaterial, kPsMaterial };

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits the working buffer in place: returns the next token or null at the end.
char* NextToken(char** cursor) {
  char* p = *cursor;
  while (*p != '\0' && IsSeparator(*p)) ++p;
  if (*p == '\0') {
    *cursor = p;
    return nullptr;
  }
  char* token = p;
  while (*p != '\0' && !IsSeparator(*p)) ++p;
  if (*p != '\0') *p++ = '\0';
  *cursor = p;
  return token;
}

// The comparison covers four characters after the "/", so "MtxP" and "GblP" also match with
// more characters after them while "VsP" and "PsP" (whose fourth is the terminator) match only
// whole.
Section SectionOf(const char* tag, Section current) {
  if (std::strncmp(tag + 1, "MtxP", 4) == 0) return Section::kMatrix;
  if (std::strncmp(tag + 1, "GblP", 4) == 0) return Section::kGlobal;
  if (std::strncmp(tag + 1, "VsP", 4) == 0) return Section::kVsMaterial;
  if (std::strncmp(tag + 1, "PsP", 4) == 0) return Section::kPsMaterial;
  return current;
}

// Sets the name's bit in its section's mask; false when the section's table lacks the name.
bool AddParameter(Section section, const char* name, uint32_t* masks) {
  int32_t bit = -1;
  uint32_t word = 0;
  switch (section) {
    case Section::kNone:
      return true;
    case Section::kMatrix:
      bit = FindMatrixParam(name);
      word = kMaskMatrix;
      break;
    case Section::kGlobal:
      bit = FindGlobalParam(name);
      word = kMaskGlobal;
      break;
    case Section::kVsMaterial:
      bit = FindVsMaterialParam(name);
      word = kMaskVsMaterial;
      break;
    case Section::kPsMaterial:
      bit = FindPsMaterialParam(name);
      word = kMaskPsMaterial;
      break;
  }
  if (bit < 0) return false;
  masks[word + bit / 32] |= 1u << (bit % 32);
  return true;
}

}  // namespace

void ShowAnalyseError(const char* line, const char* token) {
  char text[2048];
  std::snprintf(text, sizeof text,
                "文字列\n%s\nの\n%s\nを解析中にエラーが発生しました.", line != nullptr ? line : "(null)",
                token != nullptr ? token : "(null)");
  platform::MessageBox(0, text, "Analyse Error", platform::kMbOk);
}

Result ParseProgramDescriptor(const char* line, const ShaderTable& vertexShaders,
                              const ShaderTable& pixelShaders, ProgramDescriptor* out) {
  if (line == nullptr) return kErrInvalid;
  char buffer[kDescriptorLineBuffer];
  std::strncpy(buffer, line, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  std::memset(out->masks, 0, sizeof out->masks);

  char* cursor = buffer;
  const char* name = NextToken(&cursor);
  const char* vertexName = NextToken(&cursor);
  const char* pixelName = NextToken(&cursor);
  if (name == nullptr || vertexName == nullptr || pixelName == nullptr) return kErrInvalid;
  // At most 32 characters, not terminated when all 32 are used.
  std::memset(out->name, 0, kProgramNameLength);
  for (uint32_t i = 0; i < kProgramNameLength && name[i] != '\0'; ++i) out->name[i] = name[i];
  out->vertexShader = vertexShaders.FindByName(vertexName);
  out->pixelShader = pixelShaders.FindByName(pixelName);

  Section section = Section::kNone;
  for (const char* token = NextToken(&cursor); token != nullptr; token = NextToken(&cursor)) {
    if (token[0] == '/') {
      section = SectionOf(token, section);
      // The token after a tag is always a parameter name, even when it looks like a tag.
      token = NextToken(&cursor);
      if (token == nullptr) {
        ShowAnalyseError(line, nullptr);
        return kErrBadData;
      }
    }
    if (!AddParameter(section, token, out->masks)) {
      ShowAnalyseError(line, token);
      return kErrBadData;
    }
  }
  return kOk;
}

ShaderProgram* ShaderProgram::Create() { return new ShaderProgram(); }

void ShaderProgram::Set(const char* programName, const uint32_t* programMasks, int32_t programIndex,
                        int32_t vertexIndex, int32_t pixelIndex) {
  std::memcpy(name, programName, kProgramNameLength);
  index = programIndex;
  vertexShaderIndex = vertexIndex;
  pixelShaderIndex = pixelIndex;
  std::memcpy(masks, programMasks, sizeof masks);
  vertexShader = VertexShaderTable::Instance().At(vertexIndex);
  pixelShader = PixelShaderTable::Instance().At(pixelIndex);
}

void ShaderProgram::Bind(RenderCore& core) const {
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  writer.SetVertexShader(vertexShader != nullptr ? vertexShader->shader : 0);
  writer.SetPixelShader(pixelShader != nullptr ? pixelShader->shader : 0);
}

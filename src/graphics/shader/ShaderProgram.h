#pragma once
// A shader program: a named pair of one vertex and one pixel shader with the masks of the
// shader parameters the pair reads, made from one descriptor line:
//   name <blanks> vertex shader <blanks> pixel shader {<blanks> /Section name...}
// Sections: "/MtxP" (matrices), "/GblP" (globals), "/VsP" and "/PsP" (material groups). An
// unknown parameter name raises the "Analyse Error" box and rejects the line.
#include <cstdint>

#include "core/Result.h"

class RenderCore;
class ShaderTable;
struct ShaderEntry;

constexpr uint32_t kProgramNameLength = 32;
constexpr uint32_t kDescriptorLineBuffer = 512;  // at most 511 characters of a line are read

// Positions of the six mask words.
enum ProgramMask : uint32_t {
  kMaskMatrix = 0,
  kMaskGlobal = 1,
  kMaskVsMaterial = 2,  // two words
  kMaskPsMaterial = 4,  // two words
  kProgramMaskWords = 6,
};

struct ProgramDescriptor {
  char name[kProgramNameLength];
  int32_t vertexShader;  // -1 when the table does not hold it
  int32_t pixelShader;
  uint32_t masks[kProgramMaskWords];
};

// 0, or 0x80000001 (null line, fewer than three tokens) or 0x80000002 (unknown parameter name
// or a section tag ending the line, after the "Analyse Error" box).
Result ParseProgramDescriptor(const char* line, const ShaderTable& vertexShaders,
                              const ShaderTable& pixelShaders, ProgramDescriptor* out);

// Shows the "Analyse Error" box naming the line and the token (null prints "(null)").
void ShowAnalyseError(const char* line, const char* token);

class ShaderProgram {
 public:
  // A program with both shader indices -1, no entries and empty masks.
  static ShaderProgram* Create();

  // Copies name, indices and masks and takes the shader entries at those indices from the
  // global shader tables (null for an index they do not hold).
  void Set(const char* programName, const uint32_t* programMasks, int32_t programIndex,
           int32_t vertexIndex, int32_t pixelIndex);
  // Records set-vertex-shader then set-pixel-shader into the current context; a missing shader
  // binds none for its stage.
  void Bind(RenderCore& core) const;

  bool ReadsMatrix(int32_t bit) const { return Bit(kMaskMatrix, bit); }
  bool ReadsGlobal(int32_t bit) const { return Bit(kMaskGlobal, bit); }
  bool ReadsVsMaterial(int32_t bit) const { return Bit(kMaskVsMaterial, bit); }
  bool ReadsPsMaterial(int32_t bit) const { return Bit(kMaskPsMaterial, bit); }

  char name[kProgramNameLength] = {};
  int32_t index = 0;
  int32_t vertexShaderIndex = -1;
  int32_t pixelShaderIndex = -1;
  const ShaderEntry* vertexShader = nullptr;
  const ShaderEntry* pixelShader = nullptr;
  uint32_t masks[kProgramMaskWords] = {};

 private:
  bool Bit(uint32_t word, int32_t bit) const {
    return bit >= 0 && bit < 64 && ((masks[word + bit / 32] >> (bit % 32)) & 1) != 0;
  }
};

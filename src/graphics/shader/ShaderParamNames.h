#pragma once
// The four name tables of the shader parameters a program can read, one per descriptor-line
// section: matrices ("MtxP"), frame-wide globals ("GblP"), and the vertex- and pixel-shader
// material groups ("VsP", "PsP"). The position of a name is its bit in the program's mask of
// that section. Each name carries the number of float components its upload carries.
#include <cstdint>

struct ShaderParamName {
  char name[32];
  int32_t components;
};

constexpr int32_t kMatrixParamCount = 10;
constexpr int32_t kGlobalParamCount = 22;
constexpr int32_t kVsMaterialParamCount = 32;
constexpr int32_t kPsMaterialParamCount = 31;

const ShaderParamName* MatrixParams();
const ShaderParamName* GlobalParams();
const ShaderParamName* VsMaterialParams();
const ShaderParamName* PsMaterialParams();

// Case-insensitive lookups: the bit of the first matching name, or -1.
int32_t FindMatrixParam(const char* name);
int32_t FindGlobalParam(const char* name);
int32_t FindVsMaterialParam(const char* name);
int32_t FindPsMaterialParam(const char* name);

#pragma once
// The shaders and programs built into the executable: 15 vertex shaders, 29 pixel shaders
// (GLSL in our shader blob, written against the fixed register map) and the 38 descriptor lines
// of the built-in programs.
#include <cstdint>
#include <string>

#include "platform/video/ShaderBlob.h"

class ShaderTable;

constexpr int32_t kBuiltinShaderParts = 6;

struct BuiltinShader {
  const char* name;
  const char* parts[kBuiltinShaderParts];  // GLSL (ShaderBlob.h) in pieces, joined in order
};

const BuiltinShader* BuiltinVertexShaders();  // VertexShaderTable::kBuiltinCount entries
const BuiltinShader* BuiltinPixelShaders();   // PixelShaderTable::kBuiltinCount entries
// The GLSL text of a built-in shader.
std::string BuiltinShaderText(const BuiltinShader& shader);
// Line i of the 38 built-in programs, or null outside.
const char* BuiltinProgramLine(int32_t index);

// Adds the 15 built-in vertex shaders in table order, stopping at the first failure.
void AddBuiltinVertexShaders(ShaderTable& table);
// Adds the 29 built-in pixel shaders in table order; a failing one is skipped.
void AddBuiltinPixelShaders(ShaderTable& table);

// GLSL helpers that the built-in vertex shaders and the shader packs of the sample data share:
// TransformWvp (c0-c3), FixProjection (b2, c51), ProjectPosition (both), SafeNormalize and, in
// the skinning part, SkinPosition and SkinNormal (b0, c104-c175; declares the blend inputs).
extern const char kGlslVertexCommon[];
extern const char kGlslSkinning[];

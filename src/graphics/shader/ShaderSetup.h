#pragma once
// The shader data through the life of the program, one call per step for the framework:
// - LoadBuiltinShaderSet once the device exists: the 28 vertex declarations, the 15 built-in
//   vertex shaders (up to the first failure), the 29 built-in pixel shaders (failures skipped)
//   and the 38 built-in programs;
// - LoadGameShaderSet at game initialisation: 28 more declarations, both shader tables cleared
//   and refilled with the built-ins and the packs "Shader\VsUserShader.emb",
//   "Shader\VsBgShader.emb", "Shader\PsUserShader.emb", "Shader\PsBgShader.emb", the library
//   cleared and refilled with the built-in programs and "Shader\setting_technique.sds";
// - ClearShaderSet at game finalisation and system shutdown.
// The four built-in shader pairs have their own calls (BuiltinShaderPairs.h).
#include "core/Result.h"

void LoadBuiltinShaderSet();
// Results of the file loads are not checked: a file that fails leaves the built-ins. Returns the
// first failure for callers that want to know (0 when every file loaded).
Result LoadGameShaderSet();
void ClearShaderSet();

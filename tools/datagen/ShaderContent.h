#pragma once
// The shaders of the sample data: the four shader packs and the technique file under "Shader\".
// Each later area of the game adds its programs to these lists.
#include <string>
#include <vector>

#include "tools/datagen/DataTree.h"
#include "tools/datagen/ShaderPackWriter.h"

namespace datagen {

// The shaders of each pack and the descriptor lines of the technique file.
std::vector<PackShader> UserVertexShaders();
std::vector<PackShader> UserPixelShaders();
std::vector<PackShader> BgVertexShaders();
std::vector<PackShader> BgPixelShaders();
std::vector<std::string> TechniqueLines();

// Content area: "Shader\VsUserShader.emb", "Shader\PsUserShader.emb", "Shader\VsBgShader.emb",
// "Shader\PsBgShader.emb" and "Shader\setting_technique.sds".
void BuildShaders(DataTree& tree);

}  // namespace datagen

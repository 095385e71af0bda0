#pragma once
// The programs of the post-effect techniques: screen-quad filters and composites over render
// targets, and the model programs the velocity and depth passes force on model drawing.
#include <string>
#include <vector>

#include "tools/datagen/ShaderPackWriter.h"

namespace datagen {

std::vector<PackShader> PostVertexShaders();
std::vector<PackShader> PostPixelShaders();
std::vector<std::string> PostTechniqueLines();

}  // namespace datagen

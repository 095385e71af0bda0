#pragma once
// Writers of the shader data: shader packs ("#EMB" containers of compiled shader blobs, named
// "<shader>.vso" / ".pso") and the technique file ".sds" of descriptor lines.
#include <string>
#include <vector>

#include "platform/video/ShaderBlob.h"
#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct PackShader {
  std::string name;  // registered under the part before the first "."
  std::string glsl;  // as platform/ShaderBlob.h describes
};

// Every shader compiled for shader model 3 of the stage.
Bytes BuildShaderPack(platform::ShaderStage stage, const std::vector<PackShader>& shaders);

// ".sds": 12 header bytes ("VXSDS" and zeros), the line count, the offset of the table of line
// offsets, the table, then the lines, each ended by a zero byte.
Bytes BuildTechniqueFile(const std::vector<std::string>& lines);

}  // namespace datagen

/*
 * Packs compiled shader programs into an EMB container and writes the technique file of descriptor
 * lines.
 */
#include "tools/datagen/ShaderPackWriter.h"

#include "tools/datagen/EmbWriter.h"

namespace datagen {

Bytes BuildShaderPack(platform::ShaderStage stage, const std::vector<PackShader>& shaders) {
  EmbWriter pack;
  for (const PackShader& shader : shaders) {
    pack.Add(shader.name, platform::BuildShaderBlob(stage, 3, shader.glsl));
  }
  return pack.Build();
}

Bytes BuildTechniqueFile(const std::vector<std::string>& lines) {
  constexpr size_t kHeaderSize = 20;
  ByteWriter out;
  out.FixedString("VXSDS", 12);
  out.U32(static_cast<uint32_t>(lines.size()));
  out.U32(static_cast<uint32_t>(kHeaderSize));
  // Each line's offset is patched into the zeroed table as the line is appended; with 2 lines the
  // table sits at 20 and the first line at 28.
  const size_t table = out.Size();
  out.Zeros(lines.size() * 4);
  for (size_t i = 0; i < lines.size(); ++i) {
    out.PatchU32(table + i * 4, static_cast<uint32_t>(out.Size()));
    out.CString(lines[i]);
  }
  return out.Take();
}

}  // namespace datagen

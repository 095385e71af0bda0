/*
 * Turns the device's shader blobs into GLSL. ParseShaderBlob checks a blob's header and text
 * bounds, and BuildShaderBlob writes a header it accepts. AttribLocation maps declaration
 * semantics onto the fixed input locations. PixelShaderOutputs scans pixel text for the render
 * targets it names, and AssembleShaderSource wraps the text with the version line, register
 * declarations, the device's prelude and epilogue, and a new main.
 */
#include "platform/video/ShaderBlob.h"

#include <cstring>

namespace platform {

namespace {

// These are the semantic codes compared against a declaration element's usage byte; any other code
// maps to -1.
constexpr uint8_t kUsagePosition = 0;
constexpr uint8_t kUsageBlendWeight = 1;
constexpr uint8_t kUsageBlendIndices = 2;
constexpr uint8_t kUsageNormal = 3;
constexpr uint8_t kUsageTexCoord = 5;
constexpr uint8_t kUsageTangent = 6;
constexpr uint8_t kUsageBinormal = 7;
constexpr uint8_t kUsageColor = 10;
// Eight texture-coordinate sets map to locations 6 to 13.
constexpr uint32_t kTexCoordSets = 8;

// Separate programs per stage keep the two register files apart, as Direct3D's are: both are
// named c, i and b, which one linked program could not hold.
constexpr char kVersion[] =
    "#version 330 core\n"
    "#extension GL_ARB_separate_shader_objects : require\n";

// The VX_ defines repeat the kAttrib constants so shader text can name input locations, and they
// must stay equal to them.
constexpr char kVertexDeclarations[] =
    "layout(std140) uniform VxVertexRegisters { vec4 c[256]; ivec4 i[16]; bool b[16]; };\n"
    "#define VX_POSITION 0\n"
    "#define VX_BLENDWEIGHT 1\n"
    "#define VX_BLENDINDICES 2\n"
    "#define VX_NORMAL 3\n"
    "#define VX_COLOR0 4\n"
    "#define VX_COLOR1 5\n"
    "#define VX_TEXCOORD0 6\n"
    "#define VX_TEXCOORD1 7\n"
    "#define VX_TEXCOORD2 8\n"
    "#define VX_TEXCOORD3 9\n"
    "#define VX_TANGENT 14\n"
    "#define VX_BINORMAL 15\n";

// The four outputs sit at locations 0 to 3, matching render targets 0 to 3.
constexpr char kPixelDeclarations[] =
    "layout(std140) uniform VxPixelRegisters { vec4 c[224]; ivec4 i[16]; bool b[16]; };\n"
    "layout(location = 0) out vec4 oC0;\n"
    "layout(location = 1) out vec4 oC1;\n"
    "layout(location = 2) out vec4 oC2;\n"
    "layout(location = 3) out vec4 oC3;\n";

}  // namespace

int32_t AttribLocation(uint8_t usage, uint8_t usageIndex) {
  switch (usage) {
    case kUsagePosition:
      return usageIndex == 0 ? kAttribPosition : -1;
    case kUsageBlendWeight:
      return usageIndex == 0 ? kAttribBlendWeight : -1;
    case kUsageBlendIndices:
      return usageIndex == 0 ? kAttribBlendIndices : -1;
    case kUsageNormal:
      return usageIndex == 0 ? kAttribNormal : -1;
    case kUsageColor:
      // Colour indices 0 and 1 give 4 and 5. For a texture coordinate, index 3 gives 9 and index 8
      // gives -1.
      return usageIndex < 2 ? static_cast<int32_t>(kAttribColor0 + usageIndex) : -1;
    case kUsageTexCoord:
      return usageIndex < kTexCoordSets ? static_cast<int32_t>(kAttribTexCoord0 + usageIndex) : -1;
    case kUsageTangent:
      return usageIndex == 0 ? kAttribTangent : -1;
    case kUsageBinormal:
      return usageIndex == 0 ? kAttribBinormal : -1;
    default:
      return -1;
  }
}

bool ParseShaderBlob(const void* data, uint32_t size, ShaderBlobView* view) {
  if (data == nullptr || size < sizeof(ShaderBlobHeader)) return false;
  ShaderBlobHeader header;
  // The header is copied out because the blob need not be aligned.
  std::memcpy(&header, data, sizeof header);
  if (header.magic != kShaderBlobMagic || header.version != kShaderBlobVersion) return false;
  if (header.stage != static_cast<uint32_t>(ShaderStage::kVertex) &&
      header.stage != static_cast<uint32_t>(ShaderStage::kPixel)) {
    return false;
  }
  // Testing textSize against size - textOffset avoids overflow in the sum; the first two tests
  // keep that subtraction from wrapping. For example, size 100 and offset 24 allow at most 76
  // bytes, so a textSize of 80 fails.
  if (header.textOffset < sizeof(ShaderBlobHeader) || header.textOffset > size ||
      header.textSize > size - header.textOffset) {
    return false;
  }
  const char* text = static_cast<const char*>(data) + header.textOffset;
  // A zero byte would end the text early for the GL compiler.
  if (std::memchr(text, 0, header.textSize) != nullptr) return false;
  view->stage = static_cast<ShaderStage>(header.stage);
  view->model = header.model;
  view->text = text;
  view->textSize = header.textSize;
  return true;
}

std::vector<uint8_t> BuildShaderBlob(ShaderStage stage, uint32_t model, const std::string& text) {
  ShaderBlobHeader header{};
  header.magic = kShaderBlobMagic;
  header.version = kShaderBlobVersion;
  header.stage = static_cast<uint32_t>(stage);
  header.model = model;
  header.textOffset = sizeof(ShaderBlobHeader);
  header.textSize = static_cast<uint32_t>(text.size());
  // The text follows the header directly, with no terminator.
  std::vector<uint8_t> blob(sizeof header + text.size());
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, text.data(), text.size());
  return blob;
}

namespace {

bool IdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

uint32_t PixelShaderOutputs(const ShaderBlobView& view) {
  if (view.stage != ShaderStage::kPixel) return 0;
  uint32_t outputs = 1;
  const char* text = view.text;
  const uint32_t size = view.textSize;
  // The scan is purely textual, so a name inside a GLSL comment also counts.
  for (uint32_t i = 0; i + 3 <= size; ++i) {
    // Only oC1 to oC3 are looked for, because bit 0 is already set.
    if (text[i] != 'o' || text[i + 1] != 'C' || text[i + 2] < '1' || text[i + 2] > '3') continue;
    // The identifier checks skip names like "xoC1" and "oC12". For example, text naming only oC2
    // gives 0b101, which is 5.
    if (i > 0 && IdentifierChar(text[i - 1])) continue;
    if (i + 3 < size && IdentifierChar(text[i + 3])) continue;
    outputs |= 1u << (text[i + 2] - '0');
  }
  return outputs;
}

std::string AssembleShaderSource(const ShaderBlobView& view, const char* prelude,
                                 const char* epilogue) {
  const bool vertex = view.stage == ShaderStage::kVertex;
  std::string source = kVersion;
  source += vertex ? kVertexDeclarations : kPixelDeclarations;
  if (prelude != nullptr) source += prelude;
  source += "#define main vxShaderMain\n#line 1\n";
  source.append(view.text, view.textSize);
  // The leading newline ends the shader's last line even when its text has no final newline. The
  // epilogue statements run after the shader's main returns.
  source += "\n#undef main\nvoid main() {\n  vxShaderMain();\n";
  if (epilogue != nullptr) source += epilogue;
  source += "}\n";
  return source;
}

}  // namespace platform

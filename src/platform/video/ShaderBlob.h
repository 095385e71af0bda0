#pragma once
// A compiled shader of this system: we cannot run Direct3D bytecode, so the "compiled" form that
// the built-in tables, the shader packs and the compiler stand-in carry is our own blob: a 24-byte
// header followed by GLSL text. The devices accept only this form.
//
// How the GLSL text is written (the device adds "#version", the declarations below and the code
// that runs after main, so the text holds only the shader's own declarations and main):
// - Constants follow the fixed register map. A vertex shader reads the float registers c[256],
//   the integer registers i[16] (ivec4) and the booleans b[16]; a pixel shader reads c[224],
//   i[16] and b[16]. Values are what the game last set with Set*ShaderConstantF / I / B. Avoid
//   other globals named c, i or b (a loop's own i hides the registers inside the loop).
// - Vertex inputs are declared at the locations of their declaration semantic, for example
//   "layout(location = VX_POSITION) in vec4 inPosition;". A shorter element fills the missing
//   components from (0, 0, 0, 1) as Direct3D does; D3DCOLOR arrives as normalised (r, g, b, a),
//   UBYTE4 as four 0..255 floats.
// - A vertex shader writes gl_Position in Direct3D's clip space (z from 0 to w, y up, pixel
//   centres as Direct3D places them); the device converts it after main.
// - A pixel shader samples s0..s15 (texture stages 0-15), declared by the shader with the type it
//   needs ("uniform sampler2D s0;" or samplerCube), and writes oC0..oC3 (render targets 0-3),
//   which the device declares. The alpha test runs on oC0.a after main.
// - Values passed from the vertex to the pixel shader match by name and type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t kShaderBlobMagic = 0x48535856;  // "VXSH"
constexpr uint32_t kShaderBlobVersion = 1;

enum class ShaderStage : uint32_t { kVertex = 0, kPixel = 1 };

#pragma pack(push, 1)
struct ShaderBlobHeader {
  uint32_t magic;       // kShaderBlobMagic
  uint32_t version;     // kShaderBlobVersion
  uint32_t stage;       // ShaderStage
  uint32_t model;       // shader model of the profile it was compiled for (2 or 3)
  uint32_t textOffset;  // from the first byte of the blob
  uint32_t textSize;    // bytes of GLSL text, without a terminator
};
#pragma pack(pop)
static_assert(sizeof(ShaderBlobHeader) == 24);
static_assert(offsetof(ShaderBlobHeader, textOffset) == 16);

// Vertex input locations by declaration semantic.
constexpr uint32_t kAttribPosition = 0;
constexpr uint32_t kAttribBlendWeight = 1;
constexpr uint32_t kAttribBlendIndices = 2;
constexpr uint32_t kAttribNormal = 3;
constexpr uint32_t kAttribColor0 = 4;
constexpr uint32_t kAttribColor1 = 5;
constexpr uint32_t kAttribTexCoord0 = 6;  // texture coordinates 0-7 at 6-13
constexpr uint32_t kAttribTangent = 14;
constexpr uint32_t kAttribBinormal = 15;
constexpr uint32_t kAttribCount = 16;

// The location of a declaration element's semantic, or -1 when it has none.
int32_t AttribLocation(uint8_t usage, uint8_t usageIndex);

// What ParseShaderBlob finds; text points into the blob and is not terminated.
struct ShaderBlobView {
  ShaderStage stage;
  uint32_t model;
  const char* text;
  uint32_t textSize;
};

// Checks the header and that the text lies inside the size bytes; false for anything else.
bool ParseShaderBlob(const void* data, uint32_t size, ShaderBlobView* view);
// A blob holding the given text.
std::vector<uint8_t> BuildShaderBlob(ShaderStage stage, uint32_t model, const std::string& text);

// The source a device compiles for a blob: the version line, the register, input and output
// declarations, the device's prelude, the shader's text with its main renamed, and a main that
// calls it and then runs the device's epilogue statements.
std::string AssembleShaderSource(const ShaderBlobView& view, const char* prelude,
                                 const char* epilogue);

// The render targets a pixel shader's text writes: bit i for each output oCi it names (oC0 is
// always counted: every pixel shader writes it). A vertex shader writes none.
uint32_t PixelShaderOutputs(const ShaderBlobView& view);

// Uniform block binding points of the two register files.
constexpr uint32_t kVertexRegisterBinding = 1;
constexpr uint32_t kPixelRegisterBinding = 2;
constexpr char kVertexRegisterBlock[] = "VxVertexRegisters";
constexpr char kPixelRegisterBlock[] = "VxPixelRegisters";

}  // namespace platform

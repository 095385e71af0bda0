/*
 * Holds four fixed shader pairs as GLSL source, each with a matching vertex declaration. It
 * creates their device objects and records them into a command writer. The object ids live in the
 * file-level pairs array: CompileBuiltinShaders fills it, ReleaseBuiltinShaders zeroes it, and
 * SelectBuiltinShader and BuiltinPair only read it. Selecting before compiling, or after
 * releasing, therefore records zero ids. screenProjection is shared state as well;
 * SetBuiltinScreenSize rewrites it and BuiltinScreenProjection hands out a pointer to it.
 */
#include "graphics/shader/BuiltinShaderPairs.h"

#include <cstring>

#include "graphics/render/RenderCommandWriter.h"
#include "platform/system/DebugOutput.h"
#include "platform/video/ShaderCompiler.h"

namespace {

// Index i pairs with kPixelSources[i] and kDeclarations[i]. Each vertex shader's outputs must
// match the inputs its pixel shader reads.
const char* const kVertexSources[kBuiltinPairCount] = {
    R"(layout(location = VX_POSITION) in vec4 inPosition;
void main() {
  gl_Position = vec4(dot(inPosition, c[0]), dot(inPosition, c[1]), dot(inPosition, c[2]),
                     dot(inPosition, c[3]));
}
)",
    R"(layout(location = VX_POSITION) in vec4 inPosition;
layout(location = VX_COLOR0) in vec4 inColor0;
out vec4 vColor0;
void main() {
  gl_Position = vec4(dot(inPosition, c[0]), dot(inPosition, c[1]), dot(inPosition, c[2]),
                     dot(inPosition, c[3]));
  vColor0 = inColor0;
}
)",
    R"(layout(location = VX_POSITION) in vec4 inPosition;
layout(location = VX_TEXCOORD0) in vec2 inTex0;
out vec2 vTex0;
void main() {
  gl_Position = vec4(dot(inPosition, c[0]), dot(inPosition, c[1]), dot(inPosition, c[2]),
                     dot(inPosition, c[3]));
  vTex0 = inTex0;
}
)",
    R"(layout(location = VX_POSITION) in vec4 inPosition;
layout(location = VX_COLOR0) in vec4 inColor0;
layout(location = VX_TEXCOORD0) in vec2 inTex0;
out vec4 vColor0;
out vec2 vTex0;
void main() {
  gl_Position = vec4(dot(inPosition, c[0]), dot(inPosition, c[1]), dot(inPosition, c[2]),
                     dot(inPosition, c[3]));
  vColor0 = inColor0;
  vTex0 = inTex0;
}
)",
};

// Pair 0 ignores every input and writes white. Pairs 2 and 3 sample s0 with the coordinate passed
// through from the vertex shader.
const char* const kPixelSources[kBuiltinPairCount] = {
    "void main() { oC0 = vec4(1.0, 1.0, 1.0, 1.0); }\n",
    "in vec4 vColor0;\nvoid main() { oC0 = vColor0; }\n",
    "uniform sampler2D s0;\nin vec2 vTex0;\nvoid main() { oC0 = texture(s0, vTex0); }\n",
    "uniform sampler2D s0;\nin vec4 vColor0;\nin vec2 vTex0;\n"
    "void main() { oC0 = vColor0 * texture(s0, vTex0); }\n",
};

using platform::VertexElement;
constexpr VertexElement kPosition = {0, 0, platform::kDeclTypeFloat3, 0,
                                     platform::kDeclUsagePosition, 0};
// Offsets are bytes after the 12-byte float3 position. Colour sits at 12, and the texture
// coordinate sits at 12 alone or at 16 after a 4-byte colour.
constexpr VertexElement kColorAt12 = {0, 12, platform::kDeclTypeColor, 0,
                                      platform::kDeclUsageColor, 0};
constexpr VertexElement kTexAt12 = {0, 12, platform::kDeclTypeFloat2, 0,
                                    platform::kDeclUsageTexCoord, 0};
constexpr VertexElement kTexAt16 = {0, 16, platform::kDeclTypeFloat2, 0,
                                    platform::kDeclUsageTexCoord, 0};
constexpr VertexElement kEnd = platform::kVertexElementEnd;

// Row i is the layout for pair i. Shorter rows are padded with kEnd so that every row ends with
// it.
const VertexElement kDeclarations[kBuiltinPairCount][4] = {
    {kPosition, kEnd, kEnd, kEnd},
    {kPosition, kColorAt12, kEnd, kEnd},
    {kPosition, kTexAt12, kEnd, kEnd},
    {kPosition, kColorAt12, kTexAt16, kEnd},
};

BuiltinPairObjects pairs[kBuiltinPairCount] = {};
// The starting projection is for 1280 x 720. x = 0 maps to -1 and x = 1280 to 2/1280 x 1280 - 1 =
// 1. y is flipped, so y = 0 maps to 1 and y = 720 to -1.
float screenProjection[16] = {2.0f / 1280, 0, 0, -1, 0, -2.0f / 720, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};

using CreateFunction = platform::HResult (platform::Device::*)(const void*, uint32_t,
                                                                platform::ObjectId*);

// Takes a pointer to the Device member that creates the shader, so one routine serves both stages.
void CompileAndCreate(platform::Device* device, const char* source, const char* profile,
                      CreateFunction create, platform::ObjectId* shader) {
  *shader = 0;
  // *shader is already 0 here, so a null device or a null source returns with no shader.
  if (device == nullptr || source == nullptr) return;
  platform::ShaderBuffer* code = nullptr;
  platform::ShaderBuffer* errors = nullptr;
  const platform::HResult compiled =
      platform::CompileShader(source, static_cast<uint32_t>(std::strlen(source)), "main", profile,
                              &code, &errors);
  // A negative result or a missing code buffer counts as failure. The error text, when present,
  // goes to the debug output and *shader stays 0.
  if (compiled < 0 || code == nullptr) {
    if (errors != nullptr) platform::OutputDebugString(static_cast<const char*>(errors->Data()));
  } else if ((device->*create)(code->Data(), code->Size(), shader) < 0) {
    *shader = 0;
  }
  // Both buffers are released on every path, whether the shader was created or not.
  if (code != nullptr) code->Release();
  if (errors != nullptr) errors->Release();
}

void Release(platform::Device* device, platform::ObjectId* object) {
  // The id is zeroed even when nothing was released, so releasing twice does nothing the second
  // time.
  if (*object != 0 && device != nullptr) device->ReleaseObject(*object);
  *object = 0;
}

}  // namespace

void CompileBuiltinVertexShader(platform::Device* device, const char* source,
                                platform::ObjectId* shader) {
  CompileAndCreate(device, source, "vs_2_0", &platform::Device::CreateVertexShader, shader);
}

void CompileBuiltinPixelShader(platform::Device* device, const char* source,
                               platform::ObjectId* shader) {
  CompileAndCreate(device, source, "ps_2_0", &platform::Device::CreatePixelShader, shader);
}

void CompileBuiltinShaders(platform::Device* device) {
  // Each pair's shaders and declaration are created independently, so one failure leaves the other
  // objects usable.
  for (int32_t i = 0; i < kBuiltinPairCount; ++i) {
    CompileBuiltinVertexShader(device, kVertexSources[i], &pairs[i].vertexShader);
    CompileBuiltinPixelShader(device, kPixelSources[i], &pairs[i].pixelShader);
    // Cleared first so that a null device or a failed create leaves 0.
    pairs[i].declaration = 0;
    if (device != nullptr &&
        device->CreateVertexDeclaration(kDeclarations[i], &pairs[i].declaration) < 0) {
      pairs[i].declaration = 0;
    }
  }
}

void ReleaseBuiltinShaders(platform::Device* device) {
  for (BuiltinPairObjects& pair : pairs) {
    Release(device, &pair.vertexShader);
    Release(device, &pair.pixelShader);
    Release(device, &pair.declaration);
  }
}

void SelectBuiltinShader(int32_t pair, RenderCommandWriter& writer) {
  // An out-of-range pair records nothing, not even the declaration.
  if (pair < 0 || pair >= kBuiltinPairCount) return;
  writer.SetVertexDeclaration(pairs[pair].declaration);
  writer.SetVertexShader(pairs[pair].vertexShader);
  writer.SetPixelShader(pairs[pair].pixelShader);
}

void SetBuiltinScreenSize(uint32_t width, uint32_t height) {
  // Zero becomes 1 so the division is defined: width 0 gives 2/1 in the first element.
  const float w = static_cast<float>(width > 0 ? width : 1);
  const float h = static_cast<float>(height > 0 ? height : 1);
  const float rows[16] = {2.0f / w, 0, 0, -1, 0, -2.0f / h, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(screenProjection, rows, sizeof rows);
}

const float* BuiltinScreenProjection() { return screenProjection; }

BuiltinPairObjects BuiltinPair(int32_t pair) {
  // Out of range gives all-zero ids.
  return pair >= 0 && pair < kBuiltinPairCount ? pairs[pair] : BuiltinPairObjects{};
}

const char* BuiltinPairVertexSource(int32_t pair) {
  return pair >= 0 && pair < kBuiltinPairCount ? kVertexSources[pair] : nullptr;
}

const char* BuiltinPairPixelSource(int32_t pair) {
  return pair >= 0 && pair < kBuiltinPairCount ? kPixelSources[pair] : nullptr;
}

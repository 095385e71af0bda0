#pragma once
// Four shader pairs compiled from source when the device has been created, for code that records
// straight into the Application's own command list (the arcade overlay and the test menu):
//   0 position -> white, 1 position + colour -> the colour, 2 position + texture coordinate ->
//   sampler s0, 3 position + colour + texture coordinate -> colour x sampler s0.
// Every vertex shader multiplies (position, 1) by the matrix in c0-c3; the built-in screen
// projection is the matrix the callers upload there.
#include <cstdint>

#include "platform/video/Device.h"

struct RenderCommandWriter;

constexpr int32_t kBuiltinPairCount = 4;

// Compiles the pairs with the compiler stand-in and creates their shaders and declarations on
// the device. A shader that fails to compile stays null (its error text goes to the debugger
// output); drawing with it then uses no shader.
void CompileBuiltinShaders(platform::Device* device);
// Compiles one source for the profile ("vs_2_0" / "ps_2_0") and creates the shader; *shader
// stays 0 on failure.
void CompileBuiltinVertexShader(platform::Device* device, const char* source,
                                platform::ObjectId* shader);
void CompileBuiltinPixelShader(platform::Device* device, const char* source,
                               platform::ObjectId* shader);
// Releases the pairs' shaders and declarations (program end).
void ReleaseBuiltinShaders(platform::Device* device);

// Records set-vertex-declaration, set-vertex-shader and set-pixel-shader of a pair (0-3).
void SelectBuiltinShader(int32_t pair, RenderCommandWriter& writer);
// Rebuilds the built-in screen projection for a size (0 counts as 1); callers upload it.
void SetBuiltinScreenSize(uint32_t width, uint32_t height);
// Four registers: (2/w, 0, 0, -1), (0, -2/h, 0, 1), (0, 0, 1, 0), (0, 0, 0, 1).
const float* BuiltinScreenProjection();

// The pair's objects, for tests.
struct BuiltinPairObjects {
  platform::ObjectId vertexShader;
  platform::ObjectId pixelShader;
  platform::ObjectId declaration;
};
BuiltinPairObjects BuiltinPair(int32_t pair);
// The GLSL sources of a pair.
const char* BuiltinPairVertexSource(int32_t pair);
const char* BuiltinPairPixelSource(int32_t pair);

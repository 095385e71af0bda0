/*
 * Names the Direct3D 9 render-state, sampler-state, value and primitive-type numbers used in
 * recorded command words. Interpreting them is left to the devices.
 */
#pragma once
// The Direct3D 9 numbers of the render states, sampler states and their values that the game
// records as command words. The device stand-ins interpret these numbers.
#include <cstdint>

namespace platform {

// Render states.
constexpr uint32_t kRsZEnable = 7;
constexpr uint32_t kRsZWriteEnable = 14;
constexpr uint32_t kRsAlphaTestEnable = 15;
constexpr uint32_t kRsSrcBlend = 19;
constexpr uint32_t kRsDestBlend = 20;
constexpr uint32_t kRsCullMode = 22;
constexpr uint32_t kRsZFunc = 23;
constexpr uint32_t kRsAlphaRef = 24;
constexpr uint32_t kRsAlphaFunc = 25;
constexpr uint32_t kRsAlphaBlendEnable = 27;
constexpr uint32_t kRsStencilEnable = 52;
constexpr uint32_t kRsStencilFail = 53;
constexpr uint32_t kRsStencilZFail = 54;
constexpr uint32_t kRsStencilPass = 55;
constexpr uint32_t kRsStencilFunc = 56;
constexpr uint32_t kRsStencilRef = 57;
constexpr uint32_t kRsStencilMask = 58;
constexpr uint32_t kRsStencilWriteMask = 59;
constexpr uint32_t kRsLighting = 137;
constexpr uint32_t kRsClipPlaneEnable = 152;
constexpr uint32_t kRsColorWriteEnable = 168;
constexpr uint32_t kRsBlendOp = 171;
constexpr uint32_t kRsSlopeScaleDepthBias = 175;
// These are the colour write masks for render targets 1 to 3; kRsColorWriteEnable covers target 0.
constexpr uint32_t kRsColorWriteEnable1 = 190;
constexpr uint32_t kRsColorWriteEnable2 = 191;
constexpr uint32_t kRsColorWriteEnable3 = 192;
constexpr uint32_t kRsDepthBias = 195;
constexpr uint32_t kRsSeparateAlphaBlendEnable = 206;
constexpr uint32_t kRsSrcBlendAlpha = 207;
constexpr uint32_t kRsDestBlendAlpha = 208;
constexpr uint32_t kRsBlendOpAlpha = 209;
// Code sizing a table by render-state number can use this bound.
constexpr uint32_t kRenderStateCount = 210;  // every render-state number is below this

// Sampler states.
constexpr uint32_t kSampAddressU = 1;
constexpr uint32_t kSampAddressV = 2;
constexpr uint32_t kSampAddressW = 3;
constexpr uint32_t kSampMagFilter = 5;
constexpr uint32_t kSampMinFilter = 6;
constexpr uint32_t kSampMipFilter = 7;
constexpr uint32_t kSampMaxAnisotropy = 10;
// This is larger than every sampler-state number listed above.
constexpr uint32_t kSamplerStateCount = 14;

// Values.
constexpr uint32_t kCmpNever = 1;
constexpr uint32_t kCmpLessEqual = 4;
constexpr uint32_t kCmpGreater = 5;
constexpr uint32_t kCmpGreaterEqual = 7;
constexpr uint32_t kCmpAlways = 8;
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullCw = 2;
constexpr uint32_t kCullCcw = 3;
constexpr uint32_t kStencilOpKeep = 1;
// Filter values start at 0, so a zero word here is a real value (no filtering), unlike the
// comparison, cull and address values, which start at 1.
constexpr uint32_t kTexFilterNone = 0;
constexpr uint32_t kTexFilterPoint = 1;
constexpr uint32_t kTexFilterLinear = 2;
constexpr uint32_t kTexFilterAnisotropic = 3;
constexpr uint32_t kTexAddressWrap = 1;
constexpr uint32_t kTexAddressMirror = 2;
constexpr uint32_t kTexAddressClamp = 3;

// Primitive types.
constexpr uint32_t kPrimTriangleList = 4;
constexpr uint32_t kPrimTriangleStrip = 5;
constexpr uint32_t kPrimTriangleFan = 6;

}  // namespace platform

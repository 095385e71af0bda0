#pragma once
// The full-target quads of the post-effect passes: an orthographic projection for a target of
// width W and height H in c0-c3, a declaration of positions with two texture-coordinate pairs
// and a fan of two triangles from inline data. "Scale" is the internal-resolution factor pair
// while the sources-scaled switch is on, else (1, 1).
#include <cstdint>

#include "core/Vec4.h"

class RenderCore;

// Positions only (0, 0)-(w, h), Z and culling off during the draw.
void DrawPositionQuad(RenderCore& core, float w, float h);
// (x0, y0)-(x0 + w, y0 + h), texture 0 to scale.
void DrawTexturedQuad(RenderCore& core, float x0, float y0, float w, float h);
// (-0.5, -0.5)-(w - 0.5, h - 0.5), texture 0 to scale, constant second pair (sx / w, sy / h).
void DrawScreenQuad(RenderCore& core, float w, float h, float sx, float sy);
// As DrawScreenQuad with the first pair 0 to 1 and the second 0 to scale.
void DrawScreenQuadTwoSets(RenderCore& core, float w, float h);
// The first pair is scaled only in the second internal-resolution mode.
void DrawScreenQuadTwoSetsAlt(RenderCore& core, float w, float h);
// As DrawScreenQuadTwoSets with Z on, Z write on, Z function always, culling off.
void DrawDepthQuad(RenderCore& core, float w, float h);
// Texture 0 to scale and the constant pair (ex / 1280, ey / R), R = 720 for a display wider than
// 3:2, else 960.
void DrawEdgeQuad(RenderCore& core, float x0, float y0, float w, float h, float ex, float ey);

// 13 taps of the diamond |dx| + |dy| <= 2 of a 5 x 5 grid, dx outer: offsets in target units
// and normalised Gaussian weights (all four lanes).
void BuildGaussianKernel(Vec4 weights[13], float stepX, float stepY, float width, float height,
                         float sigma, Vec4 offsets[13]);
// Uploads a kernel: 16 offset registers at PS c16, 16 weight registers at PS c32.
void UploadGaussianKernel(RenderCore& core, float stepX, float stepY, float width, float height,
                          float sigma);

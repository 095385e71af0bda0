#pragma once
// The low-poly figure meshes of the sample roster: oriented boxes of one skinned vertex format
// (position, normal, a texel of the palette texture, one bone slot with full weight).
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

using Vec3 = std::array<float, 3>;

// Palette cells of the colour texture (4 x 4 cells of 4 x 4 texels).
enum Cell { kCellSkin, kCellHair, kCellTop, kCellBottom, kCellShoes, kCellDark, kCellAccent, kCellGlove };

struct MeshBuilder {
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> indices;
  uint16_t count = 0;

  void Vertex(const Vec3& p, const Vec3& n, int cell, int16_t node) {
    ByteWriter out;
    for (float v : p) out.F32(v);
    for (float v : n) out.F32(v);
    out.F32((static_cast<float>(cell % 4) + 0.5f) / 4.0f);
    out.F32((static_cast<float>(cell / 4) + 0.5f) / 4.0f);
    out.U8(static_cast<uint8_t>(node));
    out.Zeros(3);
    out.F32(1.0f);
    out.F32(0.0f);
    out.F32(0.0f);
    const Bytes& data = out.Data();
    bytes.insert(bytes.end(), data.begin(), data.end());
    ++count;
  }

  // An oriented box: centre c, axes x, y, z (unit) and half sizes.
  void Box(const Vec3& c, const Vec3& ax, const Vec3& ay, const Vec3& az, float hx, float hy, float hz,
           int cell, int16_t node) {
    const Vec3 axes[3] = {ax, ay, az};
    const float halves[3] = {hx, hy, hz};
    for (int axis = 0; axis < 3; ++axis) {
      for (int sign = -1; sign <= 1; sign += 2) {
        const Vec3& n = axes[axis];
        const Vec3& u = axes[(axis + 1) % 3];
        const Vec3& v = axes[(axis + 2) % 3];
        const float hu = halves[(axis + 1) % 3];
        const float hv = halves[(axis + 2) % 3];
        const uint16_t first = count;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners) {
          Vec3 p;
          for (int k = 0; k < 3; ++k) {
            p[k] = c[k] + n[k] * halves[axis] * sign + u[k] * hu * corner[0] + v[k] * hv * corner[1];
          }
          Vertex(p, {n[0] * sign, n[1] * sign, n[2] * sign}, cell, node);
        }
        // Both windings keep the faces visible whatever the cull mode of the material.
        const uint16_t a = first, b = first + 1, c2 = first + 2, d = first + 3;
        if (sign > 0) indices.insert(indices.end(), {a, b, c2, a, c2, d});
        else indices.insert(indices.end(), {a, c2, b, a, d, c2});
      }
    }
  }

  // A box around the segment from a to b, widened by w (side) and d (depth), extended by e.
  void Segment(const Vec3& a, const Vec3& b, float w, float d, float e, int cell, int16_t node) {
    Vec3 u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (length < 1e-6f) u = {0, 1, 0};
    else u = {u[0] / length, u[1] / length, u[2] / length};
    // Side axis: x unless the segment runs along x.
    Vec3 side = std::fabs(u[0]) > 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 depth = {u[1] * side[2] - u[2] * side[1], u[2] * side[0] - u[0] * side[2], u[0] * side[1] - u[1] * side[0]};
    const float dl = std::sqrt(depth[0] * depth[0] + depth[1] * depth[1] + depth[2] * depth[2]);
    depth = {depth[0] / dl, depth[1] / dl, depth[2] / dl};
    side = {depth[1] * u[2] - depth[2] * u[1], depth[2] * u[0] - depth[0] * u[2], depth[0] * u[1] - depth[1] * u[0]};
    const Vec3 centre = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
    Box(centre, side, u, depth, w, length * 0.5f + e, d, cell, node);
  }
};

}  // namespace datagen

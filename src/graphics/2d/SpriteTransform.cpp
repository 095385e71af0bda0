/*
 * Transform arithmetic for evaluating layout trees: rotation by degrees, per-byte saturating
 * colour addition, and moving, applying and combining transforms. Combine calls Translate before
 * it merges scales and rotation, so a child's position is placed through the parent's frame, not
 * the combined one.
 */
#include "graphics/2d/SpriteTransform.h"

#include <cmath>

void RotateDegrees(float degrees, float* x, float* y) {
  if (degrees == 0.0f) return;
  const float angle = degrees * kDegreesToRadians;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // Both results are computed from the original x and y, so they are held in locals before either
  // pointer is written.
  const float rx = *x * c - *y * s;
  const float ry = *x * s + *y * c;
  *x = rx;
  *y = ry;
}

uint32_t AddColorSaturated(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Each byte is summed and clamped on its own, so no carry crosses into the next byte: 0xF0
    // plus 0x20 gives 0xFF in that byte.
    uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
    if (sum > 255) sum = 255;
    out |= sum << shift;
  }
  return out;
}

void SpriteTransform::Translate(float px, float py, float pz) {
  if ((flags & kTransformFixed) != 0) return;
  if ((flags & kTransformAbsolute) != 0) {
    x = px;
    y = py;
    z = pz;
    return;
  }
  px *= positionScaleX;
  py *= positionScaleY;
  RotateDegrees(rotation, &px, &py);
  x += px;
  y += py;
  z += pz;
}

void SpriteTransform::Apply(float* px, float* py, float* pz) const {
  // The offset is added in every case, including OffsetOnly. With scale 2 and rotation 90, point
  // (1, 0) becomes about (0, 2) before x, y and the offset are added.
  if ((flags & kTransformOffsetOnly) == 0) {
    if ((flags & kTransformAbsolute) != 0) {
      *px = x;
      *py = y;
      *pz = z;
    } else {
      if ((flags & kTransformNoScale) == 0) {
        *px *= positionScaleX;
        *py *= positionScaleY;
        RotateDegrees(rotation, px, py);
      }
      *px += x;
      *py += y;
      *pz += z;
    }
  }
  *px += offsetX;
  *py += offsetY;
}

void SpriteTransform::Combine(const SpriteTransform& child) {
  Translate(child.x, child.y, child.z);
  if ((flags & kTransformKeepScale) == 0) {
    if ((flags & kTransformReplaceScale) != 0) {
      positionScaleX = child.positionScaleX;
      positionScaleY = child.positionScaleY;
      sizeScaleX = child.sizeScaleX;
      sizeScaleY = child.sizeScaleY;
      rotation = child.rotation;
    } else {
      positionScaleX *= child.positionScaleX;
      positionScaleY *= child.positionScaleY;
      sizeScaleX *= child.sizeScaleX;
      sizeScaleY *= child.sizeScaleY;
      rotation += child.rotation;
    }
  }
  // The flags tested here are still this transform's own; the child's flags are ORed in only
  // afterwards, so they affect later combines, not this one.
  if ((flags & kTransformKeepColor) != 0) {
    flags |= child.flags;
    return;
  }
  if ((flags & kTransformReplaceColor) != 0) {
    r = child.r;
    g = child.g;
    b = child.b;
    a = child.a;
    addColor = child.addColor;
  } else {
    r *= child.r;
    g *= child.g;
    b *= child.b;
    a *= child.a;
    addColor = AddColorSaturated(addColor, child.addColor);
  }
  flags |= child.flags;
}

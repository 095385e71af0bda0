#pragma once
// Drawing the particles of one emitter: blend, alpha-test and depth states from the record, the
// texture layers' samplers and textures, then every particle as a quad of two triangles whose
// six vertices are built on the CPU straight into the frame's command buffer, in the vertex
// layout the emitter names (0x41 position and colour, + 2 normal, + 4 texture coordinates).
#include <cstdint>

#include "battle/vfx/particle/ParticleEngine.h"
#include "core/Mat44.h"

class RenderContext;

// The pixel-shader switch the particle program reads: stage 0 carries the particle's texture.
constexpr uint32_t kPsParticleTextured = 5;

// What the vertex builders need of the view: the camera's axes and position in the object space
// of the world matrix, and the matrices of the draw reference.
struct ParticleView {
  Vec4 right;
  Vec4 up;
  Vec4 forward;
  Vec4 camera;
  Mat44 worldViewProjection;
  Mat44 inverseWorldViewProjection;
};

// One corner as the builders fill it.
struct ParticleCorner {
  Vec4 position;
  Vec4 normal;
  float u, v;
  uint32_t color;
};

struct ParticleDraw {
  static void DrawBillboards(ParticleEngine& engine, ParticleEmitter* emitter);
  static void DrawRotatingBillboards(ParticleEngine& engine, ParticleEmitter* emitter);
  static void DrawStreaks(ParticleEngine& engine, ParticleEmitter* emitter);
  static void DrawOrientedQuads(ParticleEngine& engine, ParticleEmitter* emitter);

  static void SetBlend(RenderContext& context, uint32_t flags, uint32_t blendKind, bool lowRez);
  static void SetupTextures(ParticleEngine& engine, const ParticleTextureLayer* layers, uint32_t count);

  // The view of a world, view and projection matrix.
  static ParticleView ViewOf(const Mat44& world, const Mat44& view, const Mat44& projection);
  // Bytes per vertex of a layout, 0 for a layout that draws nothing.
  static uint32_t Stride(int32_t layout);
  // Writes six vertices per active particle (at most `limit` particles, from `first`) in the
  // emitter's layout; returns the number of particles written.
  static int32_t BuildVertices(const ParticleEngine& engine, const ParticleEmitter* emitter, const ParticleView& view,
                               const Particle* first, int32_t limit, uint8_t* out);
  // The four corners of one particle (TL, TR, BL, BR) for the emitter's kind; lit fills normals.
  static void BuildCorners(const ParticleEngine& engine, const ParticleEmitter* emitter, const ParticleView& view,
                           const Particle* p, bool lit, ParticleCorner corners[4]);
  // The drawn centre: the draw reference's screen correction and the camera offset applied.
  static Vec4 Centre(const ParticleEngine& engine, const ParticleView& view, const Particle* p, float cameraOffset);
};

// Whether the render core's bound material asks for low-resolution blending.
bool ParticleLowRezMaterial(const ParticleEngine& engine);

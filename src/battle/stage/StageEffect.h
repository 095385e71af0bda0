#pragma once
// One particle effect a stage script started: "#EME" data of the stage pack run by the particle
// engine, drawn with an optional material set and texture list of the same pack, placed in the
// world, in stage space or on a node of a stage object, pushed by the stage's force fields and,
// when looping, started again whenever it ends.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"

class MaterialLibrary;
class StageEffectPool;
class StageObject;
class TextureList;
struct ParticleEffect;

// Flags of a stage effect.
constexpr uint32_t kStageEffectLoop = 0x1;
constexpr uint32_t kStageEffectMoveAll = 0x2;    // the particles follow the placement
constexpr uint32_t kStageEffectTemporary = 0x4;  // removed when the stage stops

// A block of the stage pack: where it is and how many bytes it has.
struct StagePackBlock {
  const void* data = nullptr;
  uint32_t size = 0;

  bool operator==(const StagePackBlock& other) const { return data == other.data; }
};

class StageEffect {
 public:
  // Lets go of every resource that differs from the new one and takes the new ones: the
  // particle effect is started (or, while the pool holds starts back, started by the first
  // update), the material set comes from the pool's cache and the texture list from the
  // stage's texture pool.
  void SetResources(const StagePackBlock& particles, const StagePackBlock& materials, const StagePackBlock& textures);
  void ReleaseResources();
  // One frame of the effect job; the running effect is dropped when it ended without the loop
  // flag, and the pool then frees the record.
  void Update();
  void Draw();
  // Stops emission for good: the particles run out and nothing restarts.
  void Kill();
  // The matrix the particles are drawn through (the node with move all, the identity for a
  // held effect without it, the stage base matrix or the identity by base type).
  void DrawMatrix(Mat44* out) const;

  bool InUse() const { return inUse; }
  bool HasRunningEffect() const { return effect != nullptr || startPending; }

  Vec4 translate = {0, 0, 0, 0};
  Vec4 rotation = {0, 0, 0, 0};  // radians about X, Y, Z
  StagePackBlock particleData;
  StagePackBlock materialData;
  StagePackBlock textureData;
  ParticleEffect* effect = nullptr;
  MaterialLibrary* materials = nullptr;
  TextureList* textures = nullptr;
  StageObject* holdObject = nullptr;
  int32_t holdNode = -1;
  StageEffect* previous = nullptr;
  StageEffect* next = nullptr;
  int32_t baseType = 0;  // 0 world space, otherwise stage space
  float forceInfluence = 1.0f;
  uint32_t flags = 0;
  int32_t id = 0;
  bool inUse = false;
  // Set up by a set-up script on the loader thread: the particle engine belongs to the frame's
  // threads, so the effect starts in its first update.
  bool startPending = false;
  StageEffectPool* pool = nullptr;

 private:
  void Start();
  // The placement matrix M, the inverse N that turns world directions into draw space, the
  // draw matrix, and the effect's position and rotation.
  void Place(Mat44* m, Mat44* n, Mat44* draw, Vec4* position, Vec4* angles, bool* fromNode) const;
  bool NodeMatrix(Mat44* out) const;
  void PushForce(const Mat44& m, const Mat44& n, float step);
  // After the engine's update: an ended effect restarts with the loop flag, else it is dropped.
  void CheckEnded();
};

#pragma once
// A small 3D scene that tests and the first characters and stages build on: a low-poly human
// figure (boxes bound rigidly to a 13-node skeleton) with skin, cloth and hair materials and a
// looping idle motion, a checkered floor with its own material, one texture pack, and the light
// that shows them. Written under "Game\Sample\".
#include <array>
#include <vector>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmmWriter.h"
#include "tools/datagen/EmoWriter.h"

namespace datagen {

// The figure stands on the origin, about 1.7 units tall, facing -z (toward a default camera).
ModelSpec SampleFigure();
std::vector<MaterialSpec> SampleFigureMaterials();
// "Idle": 60 frames of breathing and swaying arms.
MotionFileSpec SampleFigureMotion();
// A 12 x 12 floor at y = 0 facing up, textured by entry 1 of the pack, scaled 6 times.
ModelSpec SampleFloor();
std::vector<MaterialSpec> SampleFloorMaterials();
// A rigid cube of the given half size centred at (0, half + lift, 0), material "Cube" (lit,
// texture entry 0): a shadow caster for tests and stages.
ModelSpec SampleCube(float half, float lift);
std::vector<MaterialSpec> SampleCubeMaterials();
// Entry 0 "white" (8 x 8), entry 1 "checker" (64 x 64, grey squares of 8 texels).
Bytes SampleSceneTextures();

// The scene's light: direction (world, toward which it shines) and colour with intensity in w.
struct SampleLight {
  std::array<float, 4> direction;
  std::array<float, 4> color;
  std::array<float, 4> ambient;
};
SampleLight SampleSceneLight();

// The node of the figure's skeleton by name, as laid out by SampleFigure.
enum SampleFigureNode : int16_t {
  kFigureRoot = 0, kFigureHips, kFigureSpine, kFigureChest, kFigureHead, kFigureUpperArmL,
  kFigureLowerArmL, kFigureUpperArmR, kFigureLowerArmR, kFigureUpperLegL, kFigureLowerLegL,
  kFigureUpperLegR, kFigureLowerLegR,
};

void BuildSampleScene(DataTree& tree);

}  // namespace datagen

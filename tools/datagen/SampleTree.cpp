/*
 * Builds the whole sample data tree by running a fixed table of content areas in order, each
 * writing its files into one shared DataTree. BuildSampleTree compares the tree's failure count
 * around each area, so a failing area is named on stderr while later areas still run.
 */
#include "tools/datagen/SampleTree.h"

#include <cstdio>
#include <iterator>

#include "tools/datagen/SampleScene.h"
#include "tools/datagen/ArcadeContent.h"
#include "tools/datagen/AttractContent.h"
#include "tools/datagen/BattleMusicContent.h"
#include "tools/datagen/ChallengerContent.h"
#include "tools/datagen/CharacterNarrationContent.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/EndingContent.h"
#include "tools/datagen/GameEndContent.h"
#include "tools/datagen/HudContent.h"
#include "tools/datagen/MenuContent.h"
#include "tools/datagen/MovieContent.h"
#include "tools/datagen/ResultContent.h"
#include "tools/datagen/RankingContent.h"
#include "tools/datagen/ShaderContent.h"
#include "tools/datagen/NarrationContent.h"
#include "tools/datagen/SoundContent.h"
#include "tools/datagen/StageContent.h"
#include "tools/datagen/UserContent.h"
#include "tools/datagen/VfxContent.h"

namespace datagen {

namespace {

// Build order: later areas may rely on folders and files of earlier ones.
constexpr ContentArea kContentAreas[] = {
    {"folders", BuildFolders},
    {"shaders", BuildShaders},
    {"sound", BuildSoundContent},
    {"battle music", BuildBattleMusicContent},
    {"narration", BuildNarrationContent},
    {"character narration", BuildCharacterNarrationContent},
    {"sample scene", BuildSampleScene},
    {"characters", BuildCharacterContent},
    {"battle hud", BuildHudContent},
    {"stages", BuildStageContent},
    {"arcade", BuildArcadeContent},
    {"user assets", BuildUserContent},
    {"menus", BuildMenuContent},
    {"results", BuildResultContent},
    {"rankings", BuildRankingContent},
    {"effects", BuildVfxContent},
    {"challenger screens", BuildChallengerContent},
    {"game end", BuildGameEndContent},
    {"movies", BuildMovieContent},
    {"ending", BuildEndingContent},
    {"attract", BuildAttractContent},
};

}  // namespace

// Returns the static table itself and writes its entry count through count, which must not be
// null.
const ContentArea* ContentAreas(size_t* count) {
  *count = std::size(kContentAreas);
  return kContentAreas;
}

bool BuildSampleTree(const std::string& root) {
  DataTree tree(root);
  for (const ContentArea& area : kContentAreas) {
    // Failures is a running total, so any change across one build call belongs to that area alone.
    const int failuresBefore = tree.Failures();
    area.build(tree);
    if (tree.Failures() != failuresBefore) {
      std::fprintf(stderr, "vxdata: content area \"%s\" failed\n", area.name);
    }
  }
  // The result covers every area's failures, including those already reported above.
  return tree.Failures() == 0;
}

// First in the table because later areas write files under these folders, such as "Shader\" and
// "Game\".
void BuildFolders(DataTree& tree) {
  tree.MakeFolder("Shader");
  tree.MakeFolder("Game");
  tree.MakeFolder("Battle");
}

}  // namespace datagen

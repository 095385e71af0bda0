#pragma once
// The sample stages: every stage id of the built-in table gets its pack (an "#EMB" container,
// written compressed) and its two cue sheets. Four looks (a training room, a street at dusk, a
// temple court, a snowy yard) come from one generator; each stage code gives its look its own
// colours and lights through the two set-up scripts, which ship as Lua source.
#include <cstdint>
#include <string>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

class DataTree;

struct StageLook {
  const char* place;   // what the stage shows, for the scripts' header
  int32_t kind;        // 0 training room, 1 street at dusk, 2 temple court, 3 snowy yard
  uint32_t floor;      // ARGB
  uint32_t backdrop;   // ARGB
  float sky[3];        // hemisphere upper colour
  float ground[3];     // hemisphere lower colour
  float fog[3];        // fog colour
  float fogNear;
  float fogFar;
  float ambienceHz;    // pitch of the ambience bed
};

// Entry numbers of a sample stage pack.
enum StagePackEntry : int32_t {
  kStageEntrySetup0 = 0,
  kStageEntrySetup1 = 1,
  kStageEntryFrameScript = 2,
  kStageEntryTextures = 9,
  kStageEntryCount = 10,
};

// The look of a stage id (ids 11-21 are the training room), or of id 0 outside the table.
StageLook StageLookOf(int32_t stageId);
// The name the versus screen gives a stage: the place it shows, in capitals and without its
// article ("a savanna village" is "SAVANNA VILLAGE").
std::string StageName(int32_t stageId);

std::string BuildStageSetup0(const StageLook& look);
std::string BuildStageSetup1(const StageLook& look);
std::string BuildStageFrameScript(const StageLook& look);
// The uncompressed pack, its common cue sheet and its ambience cue sheet (cues 10 and 11).
Bytes BuildStagePack(int32_t stageId);
Bytes BuildStageCommonCues(int32_t stageId);
Bytes BuildStageAmbienceCues(int32_t stageId);

void BuildStageContent(DataTree& tree);

}  // namespace datagen

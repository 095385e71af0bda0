#pragma once
// The challenger announcements under "Game\Intrusion\": the challenger notice ("intrusion"), the
// rival screen ("rival") and the hidden-opponent screen ("secret"). Each is a sprite package with
// the layout "Intrusion" for the 1280 x 720 screen and "Intrusion_640" for the 640 x 480 one: a
// band that opens across the middle of the screen, a headline that pops in and a line under it.
#include <string>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

struct IntrusionLook {
  std::string headline;
  std::string subline;
  uint32_t bandTop, bandBottom, accent, textTop, textBottom;
};

// The compressed package ("<name>.emz" content: an "#EMB" with "<name>.tex.emb" and "<name>.ems").
Bytes MakeIntrusionPackage(const std::string& name, const IntrusionLook& look);
IntrusionLook IntrusionLookOf(const std::string& name);

void BuildChallengerContent(DataTree& tree);

}  // namespace datagen

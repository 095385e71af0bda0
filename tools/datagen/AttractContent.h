#pragma once
// The attract loop's pictures: the warning and rights notices, the two logos (this project's
// own marks), the title layout package, the demo battle's caption and the end roll's pictures
// with the project's credits, each for the wide screen
// and the 640 x 480 one where the screens ask for both.
#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/HudArt.h"

namespace datagen {

void BuildAttractContent(DataTree& tree);

// A texture pack of one picture (DXT1 when opaque, else A8R8G8B8); the picture's sides must be
// multiples of 4 for DXT1.
Bytes PicturePack(const std::string& name, const Image& picture, bool opaque);
// The end roll's texture pack (before compression): 14 pictures, the 640 x 480 set when small.
Bytes EndRollPictures(bool small);
// The title package "title.emz" content (before compression): layouts "title" and "title_640".
Bytes MakeTitlePackage();
// The demo battle's caption pack "Game\Demo\demo_vx4.emb": one picture for both screen sizes.
Bytes MakeDemoCaptionPack();

}  // namespace datagen

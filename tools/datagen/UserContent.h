#pragma once
// The card players' titles and guild flags under "Game\User\": the title pictures and guild-flag
// pictures (one compressed texture pack per entry), the "title_effect" sprite package whose
// elements shine, sparkle and glow over a title, and the table that gives each title its effect.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

// Picture size of a title (the layouts leave this much room for it).
constexpr int kTitleWidth = 256;
constexpr int kTitleHeight = 64;

std::string UserTitleText(int id);
int UserTitleCount();
int UserGuildFlagCount();

// A picture container: entry i is the compressed texture pack of picture i; an empty pack
// leaves its entry absent.
Bytes BuildPictureContainer(const std::vector<Bytes>& packs);
// The effect table entry: a count and that many 16-bit element indices.
Bytes BuildTitleEffectTable(const std::vector<int16_t>& elements);
// Which effect element each title id shows (-1 none).
std::vector<int16_t> UserTitleEffects();
// The "title_effect" package: "title_effect.tex.emb" and "title_effect.ems" in one container.
Bytes BuildTitleEffectPackage();
// The texture pack of title picture id / guild flag id.
Bytes BuildTitlePicture(int id);
Bytes BuildGuildFlagPicture(int id);

// Content area: the four user asset files.
void BuildUserContent(DataTree& tree);

}  // namespace datagen

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/BuiltSampleTree.h"
#include "tools/datagen/ContainerList.h"
#include "tools/datagen/EmbWriter.h"

using datagen::Bytes;

// The tree that the build's generator wrote beside the game (vxdata build, which stamps the folder
// once it succeeded): writing a second one here would take a minute and a half under the
// sanitizers.
TEST(SampleTree, WritesTheTopFolders) {
  const std::filesystem::path root = BuiltSampleTree();
  ASSERT_TRUE(std::filesystem::exists(root / ".data-stamp")) << root;
  for (const char* folder : {"Shader", "Game", "Battle"}) {
    EXPECT_TRUE(std::filesystem::is_directory(root / folder)) << folder;
  }
}

TEST(ContainerList, ListsNestedEntriesWithNamesSizesAndMagicWords) {
  datagen::EmbWriter inner;
  inner.Add("tex", Bytes{'D', 'D', 'S', ' ', 0});
  datagen::EmbWriter outer;
  outer.Add("pack.tex.emb", inner.Build());
  outer.AddAbsent("gone");
  const std::string listing = datagen::ListContainer(outer.Build());
  EXPECT_NE(listing.find("#EMB 2 entries"), std::string::npos) << listing;
  EXPECT_NE(listing.find("[0] \"pack.tex.emb\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("    [0] \"tex\" 5 bytes \"DDS \""), std::string::npos) << listing;
  EXPECT_NE(listing.find("[1] \"gone\" absent"), std::string::npos) << listing;
}

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "tools/datagen/ContainerList.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/SampleTree.h"

using datagen::Bytes;

TEST(SampleTree, WritesTheTopFolders) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vxdata-tree-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  ASSERT_TRUE(datagen::BuildSampleTree(root.string()));
  for (const char* folder : {"Shader", "Game", "Battle"}) {
    EXPECT_TRUE(std::filesystem::is_directory(root / folder)) << folder;
  }
  std::filesystem::remove_all(root);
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

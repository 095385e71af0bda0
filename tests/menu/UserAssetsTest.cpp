// The user asset bank, profile pictures and the title effect player. A hand-made picture
// container (entries absent, empty, broken and good) checks the picture rules; the sample
// content checks the effect package and table as the game reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/BinaryStream.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/resource/Texture.h"
#include "menu/ProfileTexture.h"
#include "menu/TitleEffectPlayer.h"
#include "menu/TitleEffectTable.h"
#include "menu/UserAssetBank.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/UserContent.h"

namespace {

using datagen::Bytes;

void Put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A texture pack written byte by byte: "#EMB", one entry holding a PNG of the size.
Bytes HandPack(uint32_t width, uint32_t height) {
  const Bytes png = datagen::WritePng(width, height, std::vector<uint32_t>(width * height, 0xFF336699u), true);
  Bytes pack(32, 0);
  std::memcpy(pack.data(), "#EMB", 4);
  Put32(pack, 12, 1);   // one entry
  Put32(pack, 24, 32);  // entry table at 32
  Put32(pack, 32, 8);   // entry 0 starts 8 bytes after its record
  Put32(pack, 36, static_cast<uint32_t>(png.size()));
  pack.insert(pack.end(), png.begin(), png.end());
  return pack;
}

// A picture container of five entries: 0 absent (offset 0), 1 a good 48 x 16 picture,
// 2 of size 0, 3 compressed garbage, 4 a good 32 x 8 picture behind an offset that points past
// the file's end (so it reads as absent).
Bytes HandContainer() {
  const Bytes good = datagen::WriteGzip(HandPack(48, 16));
  Bytes garbage = datagen::WriteEmz(Bytes(64, 0x5A));
  garbage[20] ^= 0xFF;  // the deflate stream no longer matches its checksum
  const uint32_t table = 32, count = 5;
  Bytes file(table + 8 * count, 0);
  std::memcpy(file.data(), "#EMB", 4);
  Put32(file, 12, count);
  Put32(file, 24, table);
  auto place = [&](uint32_t i, const Bytes& data) {
    const uint32_t at = static_cast<uint32_t>(file.size());
    Put32(file, table + 8 * i, at - (table + 8 * i));
    Put32(file, table + 8 * i + 4, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
  };
  place(1, good);
  Put32(file, table + 8 * 2, 8);  // an offset but no bytes
  place(3, garbage);
  Put32(file, table + 8 * 4, 0x100000);
  Put32(file, table + 8 * 4 + 4, 40);
  return file;
}

class UserAssetsTest : public DeviceTest {
 protected:
  void SetUp() override {
    SpriteManager::Instance().Start(nullptr);
    bank = UserAssetBank::Instance();
  }
  void TearDown() override {
    bank->ReleaseAll();
    SpriteManager::Instance().Stop();
  }
  // Reads every file at once, as the game would after its queued loads finished.
  void LoadAll() {
    for (int32_t i = 0; i < kUserAssetCount; ++i) ASSERT_EQ(bank->Load(i, 1), 1) << i;
  }
  void WriteSample() {
    datagen::DataTree tree = root.Tree();
    datagen::BuildUserContent(tree);
    ASSERT_EQ(tree.Failures(), 0);
  }

  TempDataRoot root;
  UserAssetBank* bank = nullptr;
};

TEST_F(UserAssetsTest, PicturesFollowTheEntryRules) {
  WriteSample();
  root.Write("Game\\User\\title.emb", HandContainer());
  root.Write("Game\\User\\gflag.emb", HandContainer());
  {
    ProfileTexture before;
    before.LoadTitle(1);
    EXPECT_FALSE(before.IsUsable()) << "nothing can show before the files are read";
    EXPECT_FALSE(bank->AllLoaded());
  }
  LoadAll();
  EXPECT_TRUE(bank->AllLoaded());
  struct Case {
    int32_t id;
    bool picture;
  };
  const Case cases[] = {{-1, false}, {-7, false}, {0, false}, {1, true},
                        {2, false},  {3, false},  {4, false}, {5, false}};
  for (const Case& c : cases) {
    ProfileTexture title;
    title.LoadTitle(c.id);
    EXPECT_EQ(title.IsUsable(), c.picture) << "title " << c.id;
    ProfileTexture* flag = ProfileTexture::NewGuildFlag(c.id);
    EXPECT_EQ(flag != nullptr, c.picture) << "flag " << c.id;
    delete flag;
  }
  ProfileTexture title;
  title.LoadTitle(1);
  ASSERT_NE(title.GetPicture(), nullptr);
  EXPECT_EQ(title.GetPicture()->width, 48u);
  EXPECT_EQ(title.GetPicture()->height, 16u);
  // A second build replaces the first picture.
  title.LoadTitle(-1);
  EXPECT_FALSE(title.IsUsable());
}

TEST_F(UserAssetsTest, UseCountsNeverGoBelowZero) {
  WriteSample();
  EXPECT_EQ(bank->Load(0, 1), 1);
  EXPECT_EQ(bank->Load(0, 1), 2);
  bank->Release(0, 0);
  EXPECT_EQ(bank->GetUseCount(0), 1);
  EXPECT_TRUE(bank->IsLoaded(0));
  bank->Release(0, 0);
  EXPECT_EQ(bank->GetUseCount(0), 0);
  EXPECT_FALSE(bank->IsLoaded(0));
  EXPECT_EQ(bank->GetData(0), nullptr);
  bank->Release(0, 0);
  EXPECT_EQ(bank->GetUseCount(0), 0);
  EXPECT_EQ(bank->Load(1, 1), 1);
  EXPECT_EQ(bank->Load(1, 1), 2);
  bank->Release(1, 1);
  EXPECT_EQ(bank->GetUseCount(1), 0);
  EXPECT_EQ(bank->Load(9, 1), -1);
  EXPECT_EQ(bank->Load(-1, 1), -1);
}

TEST_F(UserAssetsTest, AMissingFileIsNotLoaded) {
  EXPECT_EQ(bank->Load(kUserAssetTitles, 1), -1);
  EXPECT_FALSE(bank->IsLoaded(kUserAssetTitles));
  EXPECT_EQ(bank->GetUseCount(kUserAssetTitles), 0);
}

TEST(TitleEffectTableTest, ReadsTheRecordOnceAndRefusesShortOnes) {
  // count 3, then 2, -1, 0 as 16-bit little-endian values
  uint8_t record[] = {3, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0, 0};
  TitleEffectTable table;
  BinaryStream stream(record, sizeof record, BinaryStreamMode::kRead);
  ASSERT_EQ(table.Read(stream), 1);
  EXPECT_EQ(table.Count(), 3);
  EXPECT_EQ(table.ElementOf(0), 2);
  EXPECT_EQ(table.ElementOf(1), -1);
  EXPECT_EQ(table.ElementOf(2), 0);
  EXPECT_EQ(table.ElementOf(3), -1);
  EXPECT_EQ(table.ElementOf(-1), -1);
  BinaryStream again(record, sizeof record, BinaryStreamMode::kRead);
  EXPECT_EQ(table.Read(again), 0) << "a table holding data refuses a second record";

  uint8_t written[10] = {};
  BinaryStream out(written, sizeof written, BinaryStreamMode::kWrite);
  EXPECT_EQ(table.Write(out), 1);
  EXPECT_EQ(std::memcmp(written, record, sizeof record), 0);

  TitleEffectTable shortTable;
  BinaryStream cut(record, 8, BinaryStreamMode::kRead);
  EXPECT_EQ(shortTable.Read(cut), 0);
  EXPECT_EQ(shortTable.Count(), 0);
  uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xFF};
  BinaryStream bad(negative, sizeof negative, BinaryStreamMode::kRead);
  EXPECT_EQ(shortTable.Read(bad), 0);
}

TEST_F(UserAssetsTest, APlayerWithoutSlotsRefusesEveryOperation) {
  TitleEffectPlayer player;
  player.Create(0);
  EXPECT_EQ(player.slots, nullptr);
  EXPECT_EQ(player.Place(1, 0, 0, 0, 1), 0);
  EXPECT_EQ(player.Replace(0, 1), 0);
  EXPECT_EQ(player.SetVisible(0, 1), 0);
  EXPECT_EQ(player.ClearSlots(), 0u);
  Recorded();
  player.Draw(&core);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(UserAssetsTest, SlotsHoldPicturesAndEffectsByTheTable) {
  WriteSample();
  LoadAll();
  const std::vector<int16_t> effects = datagen::UserTitleEffects();
  // Title 0 is none; the first title with a picture but no effect comes after it.
  const int32_t plain = static_cast<int32_t>(std::find(effects.begin() + 1, effects.end(), -1) - effects.begin());
  const int32_t shining = static_cast<int32_t>(std::find(effects.begin(), effects.end(), 0) - effects.begin());
  ASSERT_LT(shining, static_cast<int32_t>(effects.size()));
  TitleEffectPlayer player;
  player.Create(3);
  ASSERT_EQ(player.slotCount, 3u);
  EXPECT_EQ(player.GetTable().Count(), static_cast<int32_t>(effects.size()));
  ASSERT_NE(player.GetPackage().GetLayoutData(), nullptr);

  EXPECT_EQ(player.Place(-1, 0, 10, 20, 1), 1);
  EXPECT_EQ(player.slots[0].titleId, -1);
  EXPECT_EQ(player.slots[0].picture, nullptr);
  EXPECT_EQ(player.slots[0].node, nullptr);

  // The network boards hand title 0 to the row leaving their top, which stands over the row
  // below: it must draw nothing.
  EXPECT_EQ(player.Place(0, 1, 100, 200, 1), 1);
  EXPECT_EQ(player.slots[1].picture, nullptr) << "title 0 is no title";
  EXPECT_EQ(player.slots[1].node, nullptr);
  player.ClearSlots();

  EXPECT_EQ(player.Place(plain, 1, 100, 200, 1), 1);
  EXPECT_NE(player.slots[1].picture, nullptr);
  EXPECT_EQ(player.slots[1].node, nullptr) << "a title without an effect shows only its picture";

  EXPECT_EQ(player.Place(shining, 2, 300, 400, 0), 1);
  LayoutNode* node = player.slots[2].node;
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->GetName(), "shine");
  EXPECT_NE(node->GetFlags() & kNodeOwnTransform, 0u);
  EXPECT_NE(node->GetFlags() & kNodeHidden, 0u);
  EXPECT_FLOAT_EQ(node->GetTransform().x, 300.0f);
  EXPECT_FLOAT_EQ(node->GetTransform().y, 400.0f);
  EXPECT_TRUE(player.list->Contains(node));
  EXPECT_EQ(player.Place(shining, 3, 0, 0, 1), 0) << "slot 3 of 3";

  // Replace keeps the position and a hidden node stays hidden; a slot without a node gets a
  // shown one.
  EXPECT_EQ(player.Replace(2, shining), 1);
  ASSERT_NE(player.slots[2].node, nullptr);
  EXPECT_NE(player.slots[2].node->GetFlags() & kNodeHidden, 0u);
  EXPECT_FLOAT_EQ(player.slots[2].x, 300.0f);
  EXPECT_EQ(player.list->Count(), 1);
  EXPECT_EQ(player.Replace(1, shining), 1);
  ASSERT_NE(player.slots[1].node, nullptr);
  EXPECT_EQ(player.slots[1].node->GetFlags() & kNodeHidden, 0u);
  EXPECT_EQ(player.SetVisible(1, 0), 1);
  EXPECT_NE(player.slots[1].node->GetFlags() & kNodeHidden, 0u);
  EXPECT_EQ(player.SetVisible(1, 1), 1);

  // Only slots whose visible flag is set draw their picture: slot 1 shows, slot 2 (hidden) and
  // slot 0 (no picture) do not.
  core.shaderParams.SetScreenSize(640, 480);
  Recorded();
  player.Draw(&core);
  const std::vector<std::string> words = Recorded();
  EXPECT_EQ(std::count_if(words.begin(), words.end(),
                          [](const std::string& w) { return w.rfind("DrawUP", 0) == 0; }),
            1);
  EXPECT_EQ(core.shaderParams.screenWidth, 640u);
  EXPECT_EQ(core.shaderParams.screenHeight, 480u);
  core.shaderParams.SetScreenSize(0, 480);
  player.Draw(&core);
  EXPECT_EQ(core.shaderParams.screenWidth, 1280u) << "an unset size is not restored";

  EXPECT_EQ(player.ClearSlots(), 3u);
  EXPECT_EQ(player.list->Count(), 0);
  EXPECT_EQ(player.slots[2].titleId, -1);
  player.Release();
  EXPECT_EQ(player.slotCount, 0u);
}

}  // namespace

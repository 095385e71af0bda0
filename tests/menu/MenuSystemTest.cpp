// The menu system's services: shared task lists and system tasks, the resource table's slots and
// file names by region, layout handles over a hand-made slot, the texture cache, and the menu
// sounds' rules that need no audio device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Random.h"
#include "core/TaskList.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/render/Renderer.h"
#include "menu/MenuLayout.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSound.h"
#include "menu/MenuSystem.h"
#include "menu/MenuTextureCache.h"
#include "platform/system/DebugOutput.h"
#include "scene/GameContext.h"
#include "sound/SoundMixer.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmsWriter.h"
#include "tools/datagen/PngWriter.h"

namespace {

using datagen::Bytes;

// Initialize creates the resource table and adds the menu sound-effect filter to the sprite
// manager, which is started first. A second Initialize while already set up is refused with
// 0x80000001 rather than 0. Terminate removes both, and a second Terminate with nothing left to
// tear down is allowed to run.
TEST(MenuSystemTest, InitializeTwiceIsRefused) {
  MenuSystem* menu = MenuSystem::Instance();
  SpriteManager::Instance().Start(nullptr);
  ASSERT_EQ(menu->Initialize(), 0);
  EXPECT_TRUE(MenuResourceTable::Instance()->IsCreated());
  EXPECT_NE(SpriteManager::Instance().GetFilter(kMenuSeFilterId), nullptr);
  EXPECT_EQ(menu->Initialize(), static_cast<Result>(0x80000001));
  menu->Terminate();
  EXPECT_FALSE(MenuResourceTable::Instance()->IsCreated());
  EXPECT_EQ(SpriteManager::Instance().GetFilter(kMenuSeFilterId), nullptr);
  menu->Terminate();
  SpriteManager::Instance().Stop();
}

// Task groups are reference-counted. The first CreateTaskGroups builds the "MENU UPDATE" and "MENU
// RENDER" lists, keeps its argument as the host word and sets the renderer's scene mode to 0.
// Later calls only add a reference. Indices other than 0 and 1 give nullptr.
TEST(MenuSystemTest, TwoHoldersShareTheListsAndTheClock) {
  MenuSystem* menu = MenuSystem::Instance();
  // The scene mode is set to a non-zero value first so the check below shows that creating the
  // groups clears it.
  Renderer::Instance().sceneMode = 3;
  menu->CreateTaskGroups(77);
  EXPECT_EQ(Renderer::Instance().sceneMode, 0u);
  TaskList* update = menu->GetTaskGroup(0);
  ASSERT_NE(update, nullptr);
  ASSERT_NE(menu->GetTaskGroup(1), nullptr);
  EXPECT_STREQ(update->GetName(), "MENU UPDATE");
  EXPECT_STREQ(menu->GetTaskGroup(1)->GetName(), "MENU RENDER");
  EXPECT_EQ(menu->GetTaskGroup(2), nullptr);
  menu->AddSystemTasks();
  // Once the system tasks are in the update list, each RunUpdate advances the clock by 0.0167, so
  // three updates give 0.0501.
  for (int i = 0; i < 3; ++i) menu->RunUpdate();
  EXPECT_FLOAT_EQ(menu->GetClock(), 0.0167f * 3);

  // The second holder raises the count to 2 but changes nothing else: the lists stay the same, the
  // host word stays 77 (the 5 is dropped), and the clock stays where it was.
  menu->CreateTaskGroups(5);
  EXPECT_EQ(menu->GetReferences(), 2);
  EXPECT_EQ(menu->GetTaskGroup(0), update) << "the second holder keeps the lists";
  EXPECT_EQ(menu->GetHostWord(), 77);
  EXPECT_FLOAT_EQ(menu->GetClock(), 0.0167f * 3) << "and the clock";
  // Dropping one of the two references keeps the system active with the same lists.
  menu->DestroyTaskGroups();
  EXPECT_TRUE(menu->IsActive());
  EXPECT_EQ(menu->GetTaskGroup(0), update);

  // A screen task (attribute 1024) survives the release of the system tasks.
  TaskHandle screen = nullptr;
  // Adding two tasks brings the count to 3, so the system tasks added above account for one entry.
  // The screen task carries attribute 1024 and the helper carries 32.
  ASSERT_NE(update->AddTask(&screen, kMenuSortScreenUpdate, kMenuTaskGroup, 1024), nullptr);
  TaskHandle helper = nullptr;
  ASSERT_NE(update->AddTask(&helper, 0x2000000, 32, 32), nullptr);
  EXPECT_EQ(update->GetTaskCount(), 3);
  // Releasing the system tasks removes the system entry and the attribute-32 helper but keeps the
  // attribute-1024 screen task. The count is read after the list has run.
  menu->ReleaseSystemTasks();
  menu->RunUpdate();
  menu->RunUpdate();
  EXPECT_EQ(update->GetTaskCount(), 1);
  EXPECT_NE(screen, nullptr);
  EXPECT_FLOAT_EQ(menu->GetClock(), 0.0167f * 3) << "the clock stops with its task";

  // Dropping the last reference deactivates the system and drops the lists.
  menu->DestroyTaskGroups();
  EXPECT_FALSE(menu->IsActive());
  EXPECT_EQ(menu->GetTaskGroup(0), nullptr);
  // An extra destroy at zero references leaves the count at 0 instead of going negative, and it
  // still resets a scene mode set in the meantime.
  Renderer::Instance().sceneMode = 3;
  menu->DestroyTaskGroups();
  EXPECT_EQ(menu->GetReferences(), 0);
  EXPECT_EQ(Renderer::Instance().sceneMode, 0u) << "an extra destroy still clears the scene mode";

  // Freshly created lists start the clock from 0 again.
  menu->CreateTaskGroups(1);
  EXPECT_FLOAT_EQ(menu->GetClock(), 0.0f) << "new lists restart the clock";
  menu->DestroyTaskGroups();
}

// Characters 0 to 26 map to slots 5 + n, so 18 gives 23 and 26 gives 31. Out-of-range characters
// such as 27 and -1 fall back to slot 5.
TEST(MenuResourceTableTest, PortraitSlotsAndRegionColumns) {
  struct Case {
    int32_t character, slot;
  };
  for (const Case& c : {Case{0, 5}, Case{1, 6}, Case{18, 23}, Case{26, 31}, Case{27, 5}, Case{-1, 5}}) {
    EXPECT_EQ(MenuResourceTable::PortraitSlot(c.character), c.slot) << c.character;
  }
  // Each region 0 to 10 maps to a column through a fixed table. For example, region 4 gives column
  // 5 and region 8 gives column 2.
  const int32_t columns[11] = {0, 1, 1, 3, 5, 6, 4, 7, 2, 8, 1};
  for (int32_t region = 0; region <= 10; ++region) {
    EXPECT_EQ(MenuResourceTable::RegionColumn(region), columns[region]) << region;
  }
}

// Every layout path here sits under CMN, but texture paths depend on slot and column. Slot 0 reads
// JPN for column 0 and ENG for column 4, while slots 1 and 4 stay in CMN. Portrait slots use F
// plus two digits of slot − 5 (slot 14 gives F09). Slots 13 and 14 also switch to JPN or ENG by
// column, and slot 32 gives EXT. Slots 7, 14 and 20 read the chara_rev layout.
TEST(MenuResourceTableTest, FileNamesBySlotAndColumn) {
  struct Case {
    int32_t slot, column;
    const char* layout;
    const char* texture;
  };
  const Case cases[] = {
      {0, 0, "Game\\Menu\\CMN\\mselect.ems.emz", "Game\\Menu\\JPN\\mselect.tex.emz"},
      {0, 4, "Game\\Menu\\CMN\\mselect.ems.emz", "Game\\Menu\\ENG\\mselect.tex.emz"},
      {1, 0, "Game\\Menu\\CMN\\cselect.ems.emz", "Game\\Menu\\CMN\\cselect.tex.emz"},
      {4, 1, "Game\\Menu\\CMN\\event.ems.emz", "Game\\Menu\\CMN\\event.tex.emz"},
      {5, 0, "Game\\Menu\\CMN\\chara.ems.emz", "Game\\Menu\\CMN\\Chara\\F00.tex.emz"},
      {7, 1, "Game\\Menu\\CMN\\chara_rev.ems.emz", "Game\\Menu\\CMN\\Chara\\F02.tex.emz"},
      {13, 0, "Game\\Menu\\CMN\\chara.ems.emz", "Game\\Menu\\JPN\\Chara\\F08.tex.emz"},
      {14, 2, "Game\\Menu\\CMN\\chara_rev.ems.emz", "Game\\Menu\\ENG\\Chara\\F09.tex.emz"},
      {20, 0, "Game\\Menu\\CMN\\chara_rev.ems.emz", "Game\\Menu\\CMN\\Chara\\F15.tex.emz"},
      {31, 0, "Game\\Menu\\CMN\\chara.ems.emz", "Game\\Menu\\CMN\\Chara\\F26.tex.emz"},
      {32, 0, "Game\\Menu\\CMN\\chara.ems.emz", "Game\\Menu\\CMN\\Chara\\EXT.tex.emz"},
  };
  for (const Case& c : cases) {
    char layout[128], texture[128];
    // Both buffers are 128 chars, so the one size passed covers the layout and the texture output.
    MenuResourceTable::SlotFiles(c.slot, c.column, layout, texture, sizeof layout);
    EXPECT_STREQ(layout, c.layout) << c.slot;
    EXPECT_STREQ(texture, c.texture) << c.slot;
  }
}

// A card layout written element by element: "card_frame" with one side child, "card_title" with
// two, and a texture pack of two named pictures.
void WriteHandMadeCardSlot(const TempDataRoot& root, bool namedTextures) {
  // A single 16 x 16 sprite named "frame" is shared by every child element.
  datagen::EmsWriter ems;
  datagen::EmsSpriteDesc sprite;
  sprite.name = "frame";
  sprite.rect = {0, 0, 16, 16};
  const int32_t s = ems.AddSprite(sprite);
  // Root elements pass -1 where children pass the sprite index. Children pass the root's index as
  // their last argument, which makes them its children.
  const int32_t frame = ems.AddElement("card_frame", 0, -1);
  ems.AddElement("side0", 0, s, frame);
  const int32_t title = ems.AddElement("card_title", 0, -1);
  ems.AddElement("title_1P", 0, s, title);
  ems.AddElement("title_2P", 0, s, title);
  datagen::EmbWriter pack;
  // One 4 x 4 all-white PNG is stored twice. With namedTextures false both entries get empty
  // names, so later name lookups have nothing to match.
  const Bytes png = datagen::WritePng(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu), true);
  pack.Add(namedTextures ? "card_base.png" : "", png);
  pack.Add(namedTextures ? "VS_Stroke_Alpha.png" : "", png);
  root.Write("Game\\Menu\\CMN\\card.ems.emz", datagen::WriteEmz(ems.Build()));
  root.Write("Game\\Menu\\CMN\\card.tex.emz", datagen::WriteGzip(pack.Build()));
}

// Each test starts the sprite manager, then creates the resource table, and tears them down in the
// reverse order. The temporary root receives the hand-made card files.
class MenuLayoutTest : public DeviceTest {
 protected:
  void SetUp() override {
    SpriteManager::Instance().Start(nullptr);
    ASSERT_EQ(MenuResourceTable::Instance()->Create(), 0);
  }
  void TearDown() override {
    MenuResourceTable::Instance()->Destroy();
    SpriteManager::Instance().Stop();
  }
  TempDataRoot root;
};

TEST_F(MenuLayoutTest, SideChildrenAndTexturesByPrefix) {
  WriteHandMadeCardSlot(root, true);
  MenuResourceTable* table = MenuResourceTable::Instance();
  // Load returns 1 when the slot's files are found, and -1 when they are missing (see the test
  // below).
  ASSERT_EQ(table->Load(kMenuSlotCard, 1), 1);
  ASSERT_TRUE(table->IsLoaded(kMenuSlotCard));
  MenuLayout* layout = new MenuLayout(kMenuSlotCard);
  // Load holds one use of the slot and constructing the layout adds a second. The count drops back
  // to 1 once both layouts here are released.
  EXPECT_EQ(table->GetUseCount(kMenuSlotCard), 2);
  ASSERT_TRUE(layout->IsLoaded());
  // Acquiring the same layout twice takes only one texture-cache reference.
  layout->Acquire();
  layout->Acquire();
  EXPECT_EQ(MenuTextureCache::Instance()->GetUseCount(kMenuSlotCard), 1) << "acquired once";
  ASSERT_NE(layout->GetData(), nullptr);

  // GetNthNodeNamed returns the n-th child of the named root, not the root itself. For example,
  // "card_frame", 0 gives "side0". An index past the children or an unknown root gives nullptr,
  // and each node returned is released by the caller.
  LayoutNode* first = layout->GetNthNodeNamed("card_frame", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetName(), "side0");
  first->Release();
  EXPECT_EQ(layout->GetNthNodeNamed("card_frame", 1), nullptr);
  EXPECT_EQ(layout->GetNthNodeNamed("card_gone", 0), nullptr);
  LayoutNode* second = layout->GetNthNodeNamed("card_title", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetName(), "title_2P");
  second->Release();

  // Texture lookup matches names by prefix, ignoring case. "CARD" finds card_base.png at 0 and
  // "vs_stroke_alpha" finds index 1, while "vs_spray_alpha" matches nothing and gives -1.
  EXPECT_EQ(layout->FindTextureIndex("vs_stroke_alpha"), 1);
  EXPECT_EQ(layout->FindTextureIndex("CARD"), 0);
  EXPECT_EQ(layout->FindTextureIndex("vs_spray_alpha"), -1);
  EXPECT_NE(layout->GetTexture("vs_stroke"), nullptr);
  EXPECT_EQ(layout->GetTexture("nothing"), nullptr);

  // A second layout on the same slot shares the one texture list and raises the cache count to 2.
  // The list is only dropped when the last holder releases it.
  MenuLayout* other = new MenuLayout(kMenuSlotCard);
  other->Acquire();
  EXPECT_EQ(other->GetTextureList(), layout->GetTextureList()) << "one list per slot";
  EXPECT_EQ(MenuTextureCache::Instance()->GetUseCount(kMenuSlotCard), 2);
  other->Release();
  EXPECT_NE(MenuTextureCache::Instance()->GetList(kMenuSlotCard), nullptr);
  layout->Release();
  EXPECT_EQ(MenuTextureCache::Instance()->GetList(kMenuSlotCard), nullptr);
  EXPECT_EQ(table->GetUseCount(kMenuSlotCard), 1);
}

TEST_F(MenuLayoutTest, APackWithoutNamesFindsNoTexture) {
  WriteHandMadeCardSlot(root, false);
  ASSERT_EQ(MenuResourceTable::Instance()->Load(kMenuSlotCard, 1), 1);
  MenuLayout layout(kMenuSlotCard);
  layout.Acquire();
  EXPECT_EQ(layout.FindTextureIndex("card"), -1);
}

TEST_F(MenuLayoutTest, MissingFilesAreNotLoadedAndMissingNodesAreReported) {
  MenuResourceTable* table = MenuResourceTable::Instance();
  // With no files written for the event slot, Load fails with -1 and the slot keeps no layout
  // handle.
  EXPECT_EQ(table->Load(kMenuSlotEvent, 1), -1);
  EXPECT_FALSE(table->IsLoaded(kMenuSlotEvent));
  EXPECT_EQ(table->GetHandles(kMenuSlotEvent).layout, nullptr);
  platform::DebugCapture capture;
  MenuLayout layout(kMenuSlotEvent);
  // The report goes to debug output, where the capture finds the missing node's name.
  ReportMissingMenuNode(&layout, "card_frame");
  EXPECT_TRUE(capture.Contains("card_frame"));
}

// Only voice kinds inside the table draw a random number. Kinds 4 and -1 leave the seed at 1234,
// while kind 2 advances it one linear congruential step, seed × 1664525 + 1013904223.
TEST(MenuSoundTest, VoiceKindsOutsideTheTableDrawNothing) {
  GlobalRandom().SetSeed(1234);
  PlayMenuVoice(4);
  PlayMenuVoice(-1);
  EXPECT_EQ(GlobalRandom().GetSeed(), 1234u);
  PlayMenuVoice(2);
  EXPECT_EQ(GlobalRandom().GetSeed(), 1234u * 1664525u + 1013904223u);
}

// SetVolume clamps its value to [0, 1] and writes it as the gain of the mixer row for that handle
// index's voice. Index 1 maps to voice 3, and indices 0 and 2 map to voice 0. So 1.5 gives 1.0 on
// row 3, and -0.2 gives 0 on row 0.
TEST(MenuSoundTest, HandleVolumesAreClampedIntoTheVoiceGain) {
  MenuSoundHandle handle(kMenuBankEffects);
  handle.SetVolume(1, 1.5f);
  EXPECT_FLOAT_EQ(SoundMixer::GetRow(3).gain, 1.0f);
  handle.SetVolume(0, -0.2f);
  EXPECT_FLOAT_EQ(SoundMixer::GetRow(0).gain, 0.0f);
  handle.SetVolume(0, 0.25f);
  EXPECT_FLOAT_EQ(SoundMixer::GetRow(0).gain, 0.25f);
  handle.SetVolume(0, 1.0f);
  EXPECT_EQ(MenuSoundHandle::VoiceOf(1), 3);
  EXPECT_EQ(MenuSoundHandle::VoiceOf(0), 0);
  EXPECT_EQ(MenuSoundHandle::VoiceOf(2), 0);
  // A handle built without a loaded resource table has no sound bank.
  EXPECT_FALSE(handle.IsLoaded()) << "no table, no bank";
}

}  // namespace

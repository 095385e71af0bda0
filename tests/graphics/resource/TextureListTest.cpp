/*
 * Tests texture lists, the TextureManager singleton and the deferred TextureCreateQueue on a
 * RecordingDevice installed as the Renderer's device. Images are built in memory as DDS or PNG and
 * packed with EmbWriter. A TextureList loads a pack into entries taken from TextureManager, which
 * makes each device texture at once or, in kCreateDeferred mode, queues a request that a later
 * Drain carries out. The fixture abandons queued requests and then checks that the manager is
 * empty, so each test deletes its lists and frees its textures. Device loss is played as
 * ForceLost, ReleaseAll, Reset and RecreateAll.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/render/RenderCommand.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/resource/TextureList.h"
#include "graphics/resource/TextureManager.h"
#include "platform/video/RecordingDevice.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/PngWriter.h"

using datagen::Bytes;
using datagen::DdsSpec;
using platform::RecordedTexture;
using platform::RecordingDevice;

namespace {

// Face, level and texel position are XORed into argb, so neighbouring texels and levels differ and
// a level-data comparison after re-creation catches bytes that moved.
Bytes Dds(uint32_t format, uint32_t width, uint32_t height, uint32_t levels, bool flag,
          bool cube = false, uint32_t argb = 0xFF8040C0) {
  DdsSpec spec;
  spec.format = format;
  spec.width = width;
  spec.height = height;
  spec.levels = levels;
  spec.mipCountFlag = flag;
  spec.cube = cube;
  return datagen::WriteDds(spec, [argb](uint32_t face, uint32_t level, uint32_t x, uint32_t y) {
    return argb ^ (face << 20 | level << 12 | x << 4 | y);
  });
}

// Entries are named tex0, tex1 and so on, in the order given.
Bytes Pack(const std::vector<Bytes>& images) {
  datagen::EmbWriter pack;
  for (size_t i = 0; i < images.size(); ++i) pack.Add("tex" + std::to_string(i), images[i]);
  return pack.Build();
}

uint32_t Size(const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); }

// Textures are made on a recording device; every test leaves the pool empty.
class TextureTest : public testing::Test {
 protected:
  // The manager and the queue reach the device only through the Renderer singleton, so the device
  // is installed for the test and cleared afterwards.
  TextureTest() { Renderer::Instance().device = &device; }
  ~TextureTest() override {
    // Abandon drops every pending request and puts the queue back into kCreateAtOnce, so
    // deferred-mode tests cannot leak into later ones.
    TextureCreateQueue::Instance().Abandon();
    EXPECT_EQ(TextureManager::Instance().UsedCount(), 0u);
    Renderer::Instance().device = nullptr;
  }
  // Null for a null texture or an id the device does not hold.
  const RecordedTexture* Record(const Texture* texture) {
    return texture != nullptr ? device.FindTexture(texture->texture) : nullptr;
  }

  RecordingDevice device;
};

}  // namespace

TEST_F(TextureTest, ListsFromPacksKeepStoredAndCreatedSizes) {
  const Bytes pack = Pack({Dds(platform::kFmtA8R8G8B8, 16, 16, 3, true),
                           Dds(platform::kFmtDxt1, 100, 60, 1, false),
                           Dds(platform::kFmtDxt5, 8, 8, 2, true, true),
                           datagen::WritePng(3, 5, std::vector<uint32_t>(15, 0xFF00FF00), false)});
  TextureList* list = TextureList::CreateFromPack(pack.data(), Size(pack), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 4);
  // The list holds the caller's pack pointer itself, not a copy.
  EXPECT_EQ(list->GetPack(), pack.data());

  struct Expected {
    uint32_t width, height, storedWidth, storedHeight, formatClass, levels;
    int32_t cube;
  };
  // A DDS is created at power-of-two sizes (100x60 becomes 128x64), while its stored size stays as
  // read; the 3x5 PNG becomes 4x8 with stored size equal to created size.
  const Expected expected[] = {
      {16, 16, 16, 16, kTextureClassA8R8G8B8, 3, 0},
      {128, 64, 100, 60, kTextureClassDxt1, 1, 0},
      {8, 8, 8, 8, kTextureClassDxt5, 2, 1},
      {4, 8, 4, 8, kTextureClassX8R8G8B8, 1, 0},  // not DDS: stored size = created size
  };
  for (int32_t i = 0; i < 4; ++i) {
    const Texture* texture = list->At(i);
    const Expected& e = expected[i];
    ASSERT_NE(Record(texture), nullptr) << i;
    EXPECT_EQ(texture->width, e.width) << i;
    EXPECT_EQ(texture->height, e.height) << i;
    EXPECT_EQ(texture->storedWidth, e.storedWidth) << i;
    EXPECT_EQ(texture->storedHeight, e.storedHeight) << i;
    EXPECT_EQ(texture->formatClass, e.formatClass) << i;
    EXPECT_EQ(texture->cube, e.cube) << i;
    EXPECT_EQ(Record(texture)->levels, e.levels) << i;
    EXPECT_EQ(Record(texture)->cube, e.cube != 0) << i;
    // Each entry in a new list starts with one reference and keeps a pointer to its source.
    EXPECT_EQ(texture->references, 1) << i;
    EXPECT_NE(texture->source, nullptr) << i;
  }
  // Deleting the list frees every texture in it, leaving the device with none.
  delete list;
  EXPECT_EQ(device.TextureCount(), 0u);
}

TEST_F(TextureTest, CreationFlagsChooseSizeLevelsAndPool) {
  const Bytes image = Dds(platform::kFmtDxt3, 100, 60, 4, true);
  struct Case {
    uint32_t flags;
    uint32_t width, levels, pool;
  };
  // kTextureKeepSize keeps 100 instead of rounding up to 128, kTextureOneLevel makes one level out
  // of four, and kTextureManaged picks the managed pool.
  const Case cases[] = {
      {0, 128, 4, platform::kPoolDefault},
      {kTextureKeepSize, 100, 4, platform::kPoolDefault},
      {kTextureOneLevel, 128, 1, platform::kPoolDefault},
      {kTextureManaged | kTextureKeepSize | kTextureOneLevel, 100, 1, platform::kPoolManaged},
  };
  for (const Case& c : cases) {
    Texture* texture = TextureManager::Instance().CreateTexture(image.data(), Size(image), c.flags);
    ASSERT_NE(texture, nullptr) << c.flags;
    EXPECT_EQ(Record(texture)->width, c.width) << c.flags;
    EXPECT_EQ(Record(texture)->levels, c.levels) << c.flags;
    EXPECT_EQ(Record(texture)->pool, c.pool) << c.flags;
    EXPECT_EQ(texture->flags, c.flags);
    TextureManager::Instance().FreeTexture(texture);
  }
  // Without the mip-count flag a DDS gets one level whatever its count says.
  const Bytes unflagged = Dds(platform::kFmtA8R8G8B8, 16, 16, 3, false);
  Texture* texture = TextureManager::Instance().CreateTexture(unflagged.data(), Size(unflagged), 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Record(texture)->levels, 1u);
  TextureManager::Instance().FreeTexture(texture);
}

TEST_F(TextureTest, LoadingTheSamePackAgainAppendsAndAnotherPackReplaces) {
  const Bytes first = Pack({Dds(platform::kFmtDxt1, 8, 8, 1, false), Dds(platform::kFmtDxt1, 4, 4, 1, false)});
  const Bytes second = Pack({Dds(platform::kFmtA8R8G8B8, 2, 2, 1, false)});
  TextureList* list = TextureList::Create();
  ASSERT_NE(list, nullptr);
  // Loading the pack the list already holds appends a second copy of its entries: 2 + 2 = 4
  // textures.
  EXPECT_EQ(list->LoadPack(first.data(), Size(first), 0), kOk);
  EXPECT_EQ(list->LoadPack(first.data(), Size(first), 0), kOk);
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(TextureManager::Instance().UsedCount(), 4u);
  // A different pack replaces the entries and frees the old textures, leaving one.
  EXPECT_EQ(list->LoadPack(second.data(), Size(second), 0), kOk);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(TextureManager::Instance().UsedCount(), 1u);
  // A null pack empties the list and still returns kOk.
  EXPECT_EQ(list->LoadPack(nullptr, 0, 0), kOk);
  EXPECT_EQ(list->Count(), 0);

  const Bytes notAPack = Dds(platform::kFmtDxt1, 4, 4, 1, false);
  // A bare DDS is not a pack, so LoadPack fails and CreateFromPack returns null.
  EXPECT_EQ(list->LoadPack(notAPack.data(), Size(notAPack), 0), kErrFailure);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(TextureList::CreateFromPack(notAPack.data(), Size(notAPack), 0), nullptr);
  delete list;
}

TEST_F(TextureTest, AFailedEntryIsSkippedAndTheRestLoad) {
  datagen::EmbWriter writer;
  writer.Add("good0", Dds(platform::kFmtDxt1, 8, 8, 1, false));
  // The header alone is too short, so this entry and the absent one fail and are skipped, while
  // LoadPack still reports kErrFailure.
  writer.Add("broken", Bytes{'D', 'D', 'S', ' ', 1, 2, 3});
  writer.AddAbsent("absent");
  writer.Add("good1", Dds(platform::kFmtDxt5, 4, 4, 1, false, false, 0x10203040));
  const Bytes pack = writer.Build();
  TextureList* list = TextureList::Create();
  EXPECT_EQ(list->LoadPack(pack.data(), Size(pack), 0), kErrFailure);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->At(1)->formatClass, kTextureClassDxt5);  // list index 1 is pack entry 3
  // The list holds only two entries, so index 2 is null.
  EXPECT_EQ(list->At(2), nullptr);
  delete list;
}

TEST_F(TextureTest, DeviceFailuresBecomeResultCodes) {
  const Bytes image = Dds(platform::kFmtA8R8G8B8, 4, 4, 1, false);
  struct Case {
    platform::HResult device;
    Result result;
  };
  const Case cases[] = {
      {platform::kD3dErrNotAvailable, kErrBadData},
      {platform::kD3dErrInvalidCall, kErrInvalid},
      {platform::kD3dErrOutOfVideoMemory, kErrOutOfMemory},
      {platform::kErrOutOfMemory, kErrOutOfMemory},
      {platform::kD3dFail, kErrFailure},
  };
  for (const Case& c : cases) {
    device.createTextureResults.Push(c.device);
    // dataSize is preset to 99 to show that a failed creation clears it along with the texture id.
    Texture entry;
    entry.dataSize = 99;
    EXPECT_EQ(entry.CreateFromMemory(image.data(), Size(image), 0), c.result) << c.device;
    EXPECT_EQ(entry.dataSize, 0u);
    EXPECT_EQ(entry.texture, 0u);
  }
  Texture entry;
  // Bytes that are not an image are rejected as kErrBadData before any device call.
  EXPECT_EQ(entry.CreateFromMemory("garbage", 7, 0), kErrBadData);
  // A failed creation gives its slot back.
  device.createTextureResults.Push(platform::kD3dErrOutOfVideoMemory);
  EXPECT_EQ(TextureManager::Instance().CreateTexture(image.data(), Size(image), 0), nullptr);
}

TEST_F(TextureTest, DeferredCreationWaitsForTheDrain) {
  // Ten images of a little over 1 MiB: a drain stops once 4 MiB of source data were used.
  const Bytes image = Dds(platform::kFmtA8R8G8B8, 512, 512, 1, false);
  std::vector<Bytes> images(10, image);
  const Bytes pack = Pack(images);
  TextureCreateQueue& queue = TextureCreateQueue::Instance();
  queue.SetMode(kCreateDeferred);
  // kTextureKeepSize keeps these power-of-two images unscaled, which the check on storedWidth
  // relies on.
  TextureList* list = TextureList::CreateFromPack(pack.data(), Size(pack), kTextureKeepSize);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 10);
  EXPECT_EQ(list->At(0)->texture, 0u);
  EXPECT_EQ(device.TextureCount(), 0u);
  EXPECT_EQ(queue.Count(), 10u);

  // Each drain makes four textures: 10 leaves 6, then 2, and the last drain makes the remaining
  // two.
  const uint32_t remaining[] = {6, 2, 0};
  for (uint32_t left : remaining) {
    EXPECT_EQ(queue.Drain(), kOk);
    EXPECT_EQ(queue.Count(), left);
  }
  queue.SetMode(kCreateAtOnce);
  for (int32_t i = 0; i < 10; ++i) EXPECT_NE(list->At(i)->texture, 0u) << i;
  EXPECT_EQ(list->At(9)->storedWidth, 512u);
  delete list;
}

TEST_F(TextureTest, AFailedDeferredCreationLeavesTheEntryToItsList) {
  datagen::EmbWriter writer;
  // A header-only DDS is queued in deferred mode and fails only when the drain reaches it.
  writer.Add(Bytes{'D', 'D', 'S', ' '});
  writer.Add(Dds(platform::kFmtDxt1, 4, 4, 1, false));
  const Bytes pack = writer.Build();
  TextureCreateQueue& queue = TextureCreateQueue::Instance();
  queue.SetMode(kCreateDeferred);
  TextureList* list = TextureList::CreateFromPack(pack.data(), Size(pack), 0);
  ASSERT_NE(list, nullptr);
  // Drain reports the result of its last creation, so the failure of the first entry is not
  // returned.
  EXPECT_EQ(queue.Drain(), kOk);  // the last creation succeeded
  queue.SetMode(kCreateAtOnce);
  ASSERT_EQ(list->Count(), 2);
  // The failed entry stays in the list and keeps its manager slot, with no texture and its source
  // cleared.
  EXPECT_EQ(list->At(0)->texture, 0u);
  EXPECT_EQ(list->At(0)->source, nullptr);
  EXPECT_NE(list->At(1)->texture, 0u);
  EXPECT_EQ(TextureManager::Instance().UsedCount(), 2u);
  delete list;

  // An abandoned load drops its requests unmade.
  queue.SetMode(kCreateDeferred);
  list = TextureList::CreateFromPack(pack.data(), Size(pack), 0);
  // The requests of the new list are dropped without being made, and the list's entries are still
  // freed by delete below.
  queue.Abandon();
  EXPECT_EQ(queue.GetMode(), kCreateAtOnce);
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_EQ(queue.Drain(), kOk);
  EXPECT_EQ(device.TextureCount(), 0u);
  delete list;
}

// Requests name their entries by handle: a list released before the drain, and a later list
// that took the same slots, get nothing made into them, and no texture is left behind.
TEST_F(TextureTest, ADrainSkipsRequestsOfEntriesReleasedBeforeIt) {
  const Bytes pack = Pack({Dds(platform::kFmtDxt1, 4, 4, 1, false),
                           Dds(platform::kFmtDxt1, 8, 8, 1, false)});
  TextureCreateQueue& queue = TextureCreateQueue::Instance();
  queue.SetMode(kCreateDeferred);
  TextureList* released = TextureList::CreateFromPack(pack.data(), Size(pack), 0);
  ASSERT_NE(released, nullptr);
  ASSERT_EQ(queue.Count(), 2u);
  // Deleting the list frees its entries while their requests stay queued; the drain finds the
  // handles stale, makes nothing and returns kErrInvalid.
  delete released;
  EXPECT_EQ(queue.Drain(), kErrInvalid);
  EXPECT_EQ(device.TextureCount(), 0u);

  released = TextureList::CreateFromPack(pack.data(), Size(pack), 0);
  delete released;
  queue.SetMode(kCreateAtOnce);
  // This list creates at once and reuses the freed slots under new generations, so the two stale
  // requests still queued must not replace its textures.
  TextureList* owner = TextureList::CreateFromPack(pack.data(), Size(pack), 0);
  ASSERT_NE(owner, nullptr);
  const platform::ObjectId first = owner->At(0)->texture;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(device.TextureCount(), 2u);
  EXPECT_EQ(queue.Drain(), kErrInvalid);
  EXPECT_EQ(owner->At(0)->texture, first);
  EXPECT_EQ(device.TextureCount(), 2u);
  delete owner;
  EXPECT_EQ(device.TextureCount(), 0u);
}

TEST_F(TextureTest, TexturesSurviveADeviceResetWithTheSameBytes) {
  const Bytes pack = Pack({Dds(platform::kFmtDxt1, 64, 32, 4, true),
                           Dds(platform::kFmtA8R8G8B8, 30, 20, 1, false),
                           Dds(platform::kFmtDxt5, 16, 16, 2, true, true)});
  TextureList* defaults = TextureList::CreateFromPack(pack.data(), Size(pack), 0);
  // The same pack again with kTextureManaged, so there are three default-pool textures and three
  // managed ones.
  TextureList* managed = TextureList::CreateFromPack(pack.data(), Size(pack), kTextureManaged);
  ASSERT_NE(defaults, nullptr);
  ASSERT_NE(managed, nullptr);
  std::vector<RecordedTexture> before;
  for (int32_t i = 0; i < 3; ++i) before.push_back(*Record(defaults->At(i)));
  const platform::ObjectId managedId = managed->At(0)->texture;

  device.ForceLost();
  // ReleaseAll releases only default-pool textures, which is why three device textures remain.
  TextureManager::Instance().ReleaseAll();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(defaults->At(i)->texture, 0u);
  EXPECT_EQ(device.TextureCount(), 3u);  // the managed ones stay
  ASSERT_EQ(device.Reset(platform::PresentParameters{}), platform::kD3dOk);
  TextureManager::Instance().RecreateAll();

  EXPECT_EQ(managed->At(0)->texture, managedId);
  for (int32_t i = 0; i < 3; ++i) {
    const RecordedTexture* after = Record(defaults->At(i));
    ASSERT_NE(after, nullptr) << i;
    EXPECT_EQ(after->width, before[i].width) << i;
    EXPECT_EQ(after->levels, before[i].levels) << i;
    EXPECT_EQ(after->cube, before[i].cube) << i;
    // The level data is rebuilt from the kept source and matches texel for texel.
    EXPECT_EQ(after->levelData, before[i].levelData) << i;
  }
  delete defaults;
  delete managed;
  EXPECT_EQ(device.TextureCount(), 0u);
}

TEST_F(TextureTest, WrappedTexturesKeepTheirOwnersReference) {
  platform::ObjectId existing = 0;
  ASSERT_EQ(device.CreateTexture(512, 32, 1, 0, platform::kFmtA8R8G8B8, platform::kPoolManaged,
                                 &existing),
            platform::kD3dOk);
  TextureList* list = TextureList::Create();
  // The stored size is given by the caller, while width and height come from the device texture
  // (512).
  ASSERT_EQ(list->AddExisting(existing, 500, 30), kOk);
  const Texture* wrapped = list->At(0);
  EXPECT_EQ(wrapped->texture, existing);
  EXPECT_EQ(wrapped->width, 512u);
  EXPECT_EQ(wrapped->storedWidth, 500u);
  EXPECT_EQ(wrapped->storedHeight, 30u);
  EXPECT_EQ(wrapped->formatClass, kTextureClassA8R8G8B8);
  EXPECT_EQ(wrapped->flags, kTextureManaged);
  // A wrapped entry has no source, and its dataSize is 1.
  EXPECT_EQ(wrapped->dataSize, 1u);
  EXPECT_EQ(wrapped->source, nullptr);
  // The list took a reference of its own, which delete gives back, leaving the test's own
  // reference to release.
  EXPECT_EQ(device.ReferenceCount(existing), 2);
  // With no source the wrapped texture is left alone across ReleaseAll and RecreateAll and keeps
  // its id.
  TextureManager::Instance().ReleaseAll();
  TextureManager::Instance().RecreateAll();
  EXPECT_EQ(wrapped->texture, existing);
  delete list;
  EXPECT_EQ(device.ReferenceCount(existing), 1);
  device.ReleaseObject(existing);
}

TEST_F(TextureTest, AFullPoolRefusesNewTextures) {
  const Bytes image = Dds(platform::kFmtDxt1, 4, 4, 1, false);
  TextureManager& manager = TextureManager::Instance();
  std::vector<Texture*> taken;
  for (uint32_t i = 0; i < TextureManager::kCapacity; ++i) {
    Texture* texture = manager.CreateTexture(image.data(), Size(image), 0);
    ASSERT_NE(texture, nullptr) << i;
    taken.push_back(texture);
  }
  EXPECT_EQ(manager.CreateTexture(image.data(), Size(image), 0), nullptr);
  TextureList* list = TextureList::Create();
  // Wrapping an existing texture also needs a free manager slot, so it fails once the manager is
  // full.
  EXPECT_EQ(list->AddExisting(taken[0]->texture, 4, 4), kErrFailure);

  // A freed handle stops resolving; its slot comes back with the next generation.
  const uint32_t handle = taken[5]->handle;
  EXPECT_EQ(manager.Find(handle), taken[5]);
  manager.FreeTexture(taken[5]);
  EXPECT_EQ(manager.Find(handle), nullptr);
  for (Texture* texture : taken) manager.FreeTexture(texture);
  delete list;
}

TEST_F(TextureTest, BindEntryRecordsSetTextureIntoTheCurrentContext) {
  const Bytes pack = Pack({Dds(platform::kFmtDxt1, 4, 4, 1, false)});
  TextureList* list = TextureList::CreateFromPack(pack.data(), Size(pack), 0);
  RenderCore core;
  RenderContext& context = core.GetCurrentContext();
  // Commands can only be written after a command buffer is allocated and Begin opens the list.
  ASSERT_EQ(context.AllocCommandBuffer(), kOk);
  ASSERT_EQ(context.Writer().Begin(), kOk);
  const uint32_t* mark = context.List().Cursor();
  // BindEntry writes two words: the first carries the stage in its low half (3 here, 1 below), and
  // the second the device texture id.
  list->BindEntry(0, core, 3);
  list->BindEntry(7, core, 3);  // outside the list: nothing
  ASSERT_EQ(context.List().Cursor() - mark, 2);
  EXPECT_EQ(mark[0], 0x00170003u);
  EXPECT_EQ(mark[1], list->At(0)->texture);
  // Binding a null texture writes the same command with id 0.
  BindTexture(1, nullptr, core);
  EXPECT_EQ(mark[2], 0x00170001u);
  EXPECT_EQ(mark[3], 0u);
  context.ReleaseCommandBuffer();
  delete list;
}

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/nesys/NesysAdapter.h"
#include "scene/EventData.h"
#include "tests/net/nesys/NesysServiceFixture.h"
#include "tools/datagen/BesWriter.h"
#include "tools/datagen/EmbWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Written by hand: a 28-byte "#EMB" header, a two-entry item table at 28 (offsets counted from
// each table entry), a "#BES" record at 48 with one entry at its offset 32 whose battle table
// (two battles) follows it, and an "#EMB" resource after that.
Bytes HandMadeEvent() {
  const size_t record = 48;
  const size_t recordSize = 32 + 360 + 2 * 48;
  const size_t resource = record + recordSize;
  Bytes b(resource + 28, 0);
  std::memcpy(&b[0], "#EMB", 4);
  b[4] = 0xFE;
  b[5] = 0xFF;
  Put32(b, 12, 2);
  Put32(b, 24, 28);
  Put32(b, 28, static_cast<uint32_t>(record - 28));
  Put32(b, 32, static_cast<uint32_t>(recordSize));
  Put32(b, 36, static_cast<uint32_t>(resource - 36));
  Put32(b, 40, 28);
  std::memcpy(&b[record], "#BES", 4);
  b[record + 4] = 0xFE;
  b[record + 5] = 0xFF;
  Put32(b, record + 12, 1);
  Put32(b, record + 16, 32);
  const size_t entry = record + 32;
  Put32(b, entry + 76, 300);      // reward
  Put32(b, entry + 96, 9);        // player rule items: more than 7
  Put32(b, entry + 348, 20);      // battles: more than 13 and more than written
  Put32(b, entry + 352, 360);     // battle table right after the entry
  Put32(b, entry + 360 + 16, 4);  // first battle's opponent
  Put32(b, entry + 360 + 48 + 16, 9);
  std::memcpy(&b[resource], "#EMB", 4);
  b[resource + 4] = 0xFE;
  b[resource + 5] = 0xFF;
  return b;
}

class EventDataTest : public ::testing::Test {
 protected:
  void TearDown() override {
    events_.UseData(nullptr, 0);
    events_.Release();
  }
  EventData& events_ = EventData::Instance();
};

TEST_F(EventDataTest, AHandMadeFileGivesItsEntryBattlesAndPicture) {
  const Bytes file = HandMadeEvent();
  events_.UseData(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_EQ(events_.GetCount(), 1);
  const uint8_t* entry = events_.GetEntry(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry[76] | entry[77] << 8, 300);
  EXPECT_EQ(events_.GetEntry(1), nullptr);
  EXPECT_EQ(events_.GetRuleCount(0, 0), 7);
  int32_t count = 0;
  const uint8_t* battles = events_.GetBattles(0, &count);
  ASSERT_EQ(count, 2);  // bounded by the record
  EXPECT_EQ(battles[16], 4);
  EXPECT_EQ(battles[48 + 16], 9);
  EXPECT_EQ(events_.GetResource(-1), nullptr);  // item 0 is the record, not a container
  EXPECT_EQ(events_.GetResource(0), file.data() + 48 + 32 + 360 + 96);
  EXPECT_EQ(events_.GetResource(1), nullptr);
}

TEST_F(EventDataTest, AFirstItemThatIsNoRecordGivesNoEntriesButResourcesStay) {
  Bytes file = HandMadeEvent();
  std::memcpy(&file[48], "#XES", 4);
  events_.UseData(file.data(), static_cast<uint32_t>(file.size()));
  EXPECT_EQ(events_.GetCount(), 0);
  EXPECT_EQ(events_.GetEntry(0), nullptr);
  EXPECT_NE(events_.GetResource(0), nullptr);

  file = HandMadeEvent();
  Put32(file, 48 + 16, 0);  // no entry table
  events_.UseData(file.data(), static_cast<uint32_t>(file.size()));
  EXPECT_EQ(events_.GetCount(), 1);
  EXPECT_EQ(events_.GetEntry(0), nullptr);

  file = HandMadeEvent();
  Put32(file, 28, 0x7FFFFFF0);  // item 0 far outside
  events_.UseData(file.data(), static_cast<uint32_t>(file.size()));
  EXPECT_EQ(events_.GetCount(), 0);
}

TEST_F(EventDataTest, TheWrittenSampleEventReadsBack) {
  datagen::EmbWriter container;
  container.Add(datagen::WriteBes(datagen::SampleEvents()));
  const Bytes file = container.Build();
  events_.UseData(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_EQ(events_.GetCount(), 1);
  int32_t count = 0;
  const uint8_t* battles = events_.GetBattles(0, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(battles[2 * 48 + 4], 12);  // the third battle's music
}

TEST_F(EventDataTest, UpdateBeforeLoadAndLoadWithoutAnAdapterGiveNothing) {
  EXPECT_EQ(events_.Update(), 0);
  EXPECT_EQ(events_.Load(), 0);
  EXPECT_EQ(events_.IsLoaded(), 0);
}

class EventDataOnlineTest : public NesysServiceFixture {};

TEST_F(EventDataOnlineTest, TheDownloadedEventFileIsDecryptedDecompressedAndDated) {
  NesysAdapter& adapter = NesysAdapter::Instance();
  ASSERT_EQ(adapter.Start(), kOk);
  ASSERT_TRUE(StartService());
  adapter.Connect();
  EventData& events = EventData::Instance();
  ASSERT_TRUE(WaitFor([&] { return events.Load() == 1; }, [&] { adapter.Update(); }));
  EXPECT_TRUE(WaitFor([&] { return events.Update() == 1; }, [&] { adapter.Update(); }));
  EXPECT_EQ(events.GetCount(), 1);
  EXPECT_EQ(events.GetDate()->year, 2026);
  EXPECT_EQ(events.GetDate()->month, 12);
  events.Release();
  adapter.Shutdown();
}

uint32_t Get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// The mode select's and the versus screen's event panels cut four 64-pixel strips (title,
// condition, reward, text) out of the first texture of the event's first resource; without it
// neither panel is bound and the event is never shown for what it is.
TEST_F(EventDataOnlineTest, TheDownloadedEventCarriesThePanelPictureWithFourDrawnStrips) {
  NesysAdapter& adapter = NesysAdapter::Instance();
  ASSERT_EQ(adapter.Start(), kOk);
  ASSERT_TRUE(StartService());
  adapter.Connect();
  EventData& events = EventData::Instance();
  ASSERT_TRUE(WaitFor([&] { return events.Load() == 1; }, [&] { adapter.Update(); }));
  ASSERT_TRUE(WaitFor([&] { return events.Update() == 1 && events.GetCount() == 1; }, [&] { adapter.Update(); }));
  const uint8_t* pack = events.GetResource(0);
  ASSERT_NE(pack, nullptr) << "the event file has no pictures";
  const uint32_t packSize = events.GetResourceSize(0);
  // "#EMB": item count at 12, item table at 24, each item {offset from its table entry, size}.
  ASSERT_GE(Get32(pack + 12), 1u);
  const uint32_t entry = Get32(pack + 24);
  const uint32_t at = entry + Get32(pack + entry), size = Get32(pack + entry + 4);
  ASSERT_LE(static_cast<uint64_t>(at) + size, packSize);
  // A DDS of 32-bit pixels: "DDS ", height at 12, width at 16, the pixels (B, G, R, A) after 128 bytes.
  const uint8_t* dds = pack + at;
  ASSERT_EQ(std::memcmp(dds, "DDS ", 4), 0);
  ASSERT_EQ(Get32(dds + 12), 256u);
  ASSERT_EQ(Get32(dds + 16), 512u);
  ASSERT_GE(size, 128u + 512u * 256u * 4u);
  for (int strip = 0; strip < 4; ++strip) {
    int drawn = 0;
    for (int y = strip * 64; y < strip * 64 + 64; ++y) {
      for (int x = 0; x < 512; ++x) drawn += dds[128 + (y * 512 + x) * 4 + 3] > 128 ? 1 : 0;
    }
    EXPECT_GT(drawn, 500) << "strip " << strip << " is empty";
  }
  events.Release();
  adapter.Shutdown();
}

}  // namespace

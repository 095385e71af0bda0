#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arcade/overlay/NewsTicker.h"
#include "net/nesys/ContentFiles.h"
#include "net/nesys/NesysAdapter.h"
#include "net/nesys/NesysWire.h"
#include "platform/crypto/PassPhrase.h"
#include "platform/crypto/Rc4.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/Thread.h"
#include "platform/system/WallClock.h"
#include "scene/EventData.h"
#include "scene/attract/NesysNews.h"
#include "tests/net/nesys/NesysServiceFixture.h"
#include "tools/datagen/BesWriter.h"

namespace {

std::vector<nesys::DownloadEntry> Entries(const std::vector<std::string>& paths) {
  std::vector<nesys::DownloadEntry> entries(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    std::memset(&entries[i], 0, sizeof(entries[i]));
    entries[i].timeStamp = static_cast<int32_t>(i);
    std::strncpy(entries[i].path, paths[i].c_str(), sizeof(entries[i].path) - 1);
  }
  return entries;
}

std::string Newest(const std::vector<std::string>& paths, int32_t kind) {
  const std::vector<nesys::DownloadEntry> entries = Entries(paths);
  NesysContentEntry entry;
  if (NewestContentEntry(entries.data(), static_cast<int32_t>(entries.size()), kind, &entry) == 0) {
    EXPECT_EQ(entry.kind, kContentNone);
    return "(none)";
  }
  return std::to_string(entry.numberB) + ":" + entry.path;
}

TEST(ContentFiles, TheNewestFileOfAKindHasTheGreatestTextAfterTheLastUnderscore) {
  EXPECT_EQ(Newest({"/c/event_20080101000000.bin", "/c/event_20080301000000.bin"}, kContentEvent),
            "1:/c/event_20080301000000.bin");
  EXPECT_EQ(Newest({"/c/event_2.bin", "/c/event_2.bin"}, kContentEvent), "0:/c/event_2.bin");
  EXPECT_EQ(Newest({"/c/ticker.txt"}, kContentTicker), "(none)");
  EXPECT_EQ(Newest({"/c/ticker_1.txt", "/c/event_9.bin"}, kContentTicker), "0:/c/ticker_1.txt");
  // A folder's underscore or name says nothing about a file.
  EXPECT_EQ(Newest({"/event_9/news.png"}, kContentEvent), "(none)");
  EXPECT_EQ(Newest({"/a_9/ticker_1.txt", "/a_1/ticker_2.txt"}, kContentTicker), "1:/a_1/ticker_2.txt");
}

TEST(ContentFiles, KindsComeFromTheFileName) {
  EXPECT_EQ(ContentKindOfPath("/x/ticker_1.txt"), kContentTicker);
  EXPECT_EQ(ContentKindOfPath("C:\\dl\\event_1.bin"), kContentEvent);
  EXPECT_EQ(ContentKindOfPath("/ticker/news_1.png"), kContentNone);
}

class ContentLoaderTest : public NesysServiceFixture {
 protected:
  void SetUp() override {
    NesysServiceFixture::SetUp();
    ASSERT_EQ(ContentDecryptor::Create(&ContentFileLoader::OnProgress, &loader_), 1);
    loader_.ClearEvents();
  }
  void TearDown() override {
    ContentDecryptor::Destroy();
    loader_.ReleaseSlots();
    NesysServiceFixture::TearDown();
  }
  // Writes the bytes encrypted under the content pass phrase; the file's path.
  std::string WriteEncrypted(const std::string& name, std::vector<uint8_t> plain) {
    const char* phrase = platform::ContentPassPhrase();
    platform::Rc4Cipher cipher = platform::DeriveRc4FromPassPhrase(phrase, std::strlen(phrase));
    cipher.Crypt(plain.data(), plain.size());
    const std::string path = (root_ / "content" / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
    return path;
  }
  // Applies progress events until the slot leaves the loading state; the percents seen.
  std::vector<int32_t> Finish(ContentFileSlot* slot) {
    std::vector<int32_t> percents;
    WaitFor([&] { return slot->GetState() != ContentFileSlot::kLoading; }, [&] {
      const int32_t before = slot->GetPercent();
      loader_.ApplyEvent();
      if (slot->GetPercent() != before) percents.push_back(slot->GetPercent());
    });
    return percents;
  }
  ContentFileLoader loader_;
};

TEST_F(ContentLoaderTest, AFileOfTwoBlocksDecryptsToItsBytesWithProgress) {
  std::vector<uint8_t> plain(131072);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  ContentFileSlot* slot = loader_.Load(WriteEncrypted("event_1.bin", plain).c_str());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetData(), nullptr);
  EXPECT_EQ(Finish(slot), (std::vector<int32_t>{48, 100}));
  ASSERT_EQ(slot->GetState(), ContentFileSlot::kDone);
  ASSERT_NE(slot->GetData(), nullptr);
  EXPECT_EQ(std::memcmp(slot->GetData(), plain.data(), plain.size()), 0);
}

TEST_F(ContentLoaderTest, AnEmptyFileIsDoneAtOnce) {
  ContentFileSlot* slot = loader_.Load(WriteEncrypted("event_0.bin", {}).c_str());
  ASSERT_NE(slot, nullptr);
  Finish(slot);
  EXPECT_EQ(slot->GetState(), ContentFileSlot::kDone);
  EXPECT_EQ(slot->GetSize(), 0);
}

TEST_F(ContentLoaderTest, PathsOutsideTheContentFolderOrTooLongAreRefused) {
  const std::string outside = (root_ / "secret.bin").string();
  std::ofstream(outside) << "x";
  EXPECT_EQ(loader_.Load(outside.c_str()), nullptr);
  const std::string climbing = (root_ / "content" / ".." / "secret.bin").string();
  EXPECT_EQ(loader_.Load(climbing.c_str()), nullptr);
  EXPECT_EQ(loader_.Load((root_ / "content" / "missing.bin").string().c_str()), nullptr);
  EXPECT_EQ(loader_.Load(std::string(260, 'a').c_str()), nullptr);
  EXPECT_EQ(loader_.Load(nullptr), nullptr);
}

// A service that writes its files into another folder than the cabinet's content folder leaves
// the cabinet without its event: the refusal must say which file and which folder, once.
TEST_F(ContentLoaderTest, ARefusedDownloadIsNamedWithTheContentFolderOnTheDebugOutput) {
  const std::string outside = (root_ / "event_20261214090000.bin").string();
  std::ofstream(outside) << "x";
  platform::DebugCapture capture;
  EXPECT_EQ(loader_.Load(outside.c_str()), nullptr);
  const std::string line = "network service: the download " + outside + " is not a file in the content folder " +
                           (root_ / "content").string() + "\n";
  EXPECT_EQ(capture.Texts(), std::vector<std::string>{line});
}

TEST_F(ContentLoaderTest, FourSlotsAtMostAndAReleasedSlotIsFreeAgain) {
  const std::string path = WriteEncrypted("event_2.bin", std::vector<uint8_t>(10, 1));
  ContentFileSlot* slots[4];
  for (ContentFileSlot*& slot : slots) {
    slot = loader_.Load(path.c_str());
    ASSERT_NE(slot, nullptr);
  }
  EXPECT_EQ(loader_.Load(path.c_str()), nullptr);
  slots[0]->Release();
  EXPECT_NE(loader_.Load(path.c_str()), nullptr);
}

TEST_F(ContentLoaderTest, ReleasingALoadingSlotKeepsItsJobOutOfTheFreedBuffer) {
  std::vector<uint8_t> plain(4u << 20);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i >> 3);
  const std::string path = WriteEncrypted("event_big.bin", plain);
  for (int round = 0; round < 3; ++round) {
    ContentFileSlot* slot = loader_.Load(path.c_str());
    ASSERT_NE(slot, nullptr);
    if (round > 0) platform::Sleep(static_cast<uint32_t>(round * 5));  // let the job run
    slot->Release();
  }
  ContentFileSlot* slot = loader_.Load(path.c_str());
  ASSERT_NE(slot, nullptr);
  Finish(slot);
  ASSERT_EQ(slot->GetState(), ContentFileSlot::kDone);
  EXPECT_EQ(std::memcmp(slot->GetData(), plain.data(), plain.size()), 0);
}

TEST(ContentDecryptor, TheQueueHoldsFifteenFilesAndCancelsThemAtShutdown) {
  // Made without a callback: no worker runs, so the queue only fills.
  ASSERT_EQ(ContentDecryptor::Create(nullptr, nullptr), 1);
  uint8_t buffer[4];
  int32_t queued = 0;
  for (int32_t i = 0; i < 16; ++i) queued += ContentDecryptor::Queue("/none", "k", buffer, 4);
  EXPECT_EQ(queued, 15);
  ContentDecryptor::Destroy();
  EXPECT_EQ(ContentDecryptor::Queue("/none", "k", buffer, 4), -1);
}

}  // namespace

namespace {

// The adapter online to the simulated service, whose files are written into a folder of the
// test's choice, and the game's readers of the downloads.
class OnlineDownloadsTest : public NesysServiceFixture {
 protected:
  void TearDown() override {
    EventData::Instance().Release();
    adapter_.Shutdown();
    platform::SetWallClock(nullptr);
    NesysServiceFixture::TearDown();
  }
  // Starts the service with its files in the folder and waits for its download list.
  void GoOnline(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(service_.Start(nesys::kPipeName, folder.string()));
    ASSERT_EQ(adapter_.Start(), kOk);
    adapter_.Connect();
    NesysContentEntry news;
    NesysContentEntry event;
    ASSERT_TRUE(WaitFor(
        [&] {
          NesysDownloadList& list = adapter_.GetDownloadList();
          return list.GetNewest(kContentNews, &news) == 1 && news.path[0] != 0 &&
                 list.GetNewest(kContentEvent, &event) == 1;
        },
        [&] { adapter_.Update(); }));
  }
  void GoOffline() {
    EventData::Instance().Release();
    adapter_.Shutdown();
    service_.Stop();
  }
  // The service's file whose name starts with the kind's name.
  std::string Offered(const std::string& kind) const {
    for (const std::string& path : service_.ContentFiles()) {
      if (path.find("/" + kind + "_") != std::string::npos) return path;
    }
    return "(none)";
  }
  std::string Refusal(const std::string& kind) const {
    return "network service: the download " + Offered(kind) + " is not a file in the content folder " +
           (root_ / "content").string() + "\n";
  }

  NesysAdapter& adapter_ = NesysAdapter::Instance();
};

// A file of UTF-16 text, as the ticker reads it.
std::u16string ReadUtf16(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
  }
  return text;
}

}  // namespace

// Each of the news screen, the ticker and the event data refuses a download outside the
// content folder aloud, in the same words, and reads nothing of it.
TEST_F(OnlineDownloadsTest, EachRefusedDownloadIsNamedOnTheDebugOutput) {
  GoOnline(root_ / "elsewhere");
  platform::DebugCapture capture;
  SceneFactoryRecord record{nullptr, 0};
  NesysNews news(record);
  news.Load();
  EXPECT_FALSE(news.HasFile());
  NewsTicker ticker;
  ticker.SetFixedCharacterWidth(10.0f);
  ticker.LoadText();
  const std::u16string refused = ReadUtf16(Offered("ticker"));
  ASSERT_FALSE(refused.empty());
  EXPECT_NE(std::u16string(ticker.GetText()), refused) << "the refused ticker text was read";
  EXPECT_EQ(EventData::Instance().Load(), 0);
  EXPECT_EQ(capture.Texts(), (std::vector<std::string>{Refusal("news"), Refusal("ticker"), Refusal("event")}));
}

// An adapter that never reached a service offers no news: the news screen reads nothing and
// says nothing about a download that was never offered.
TEST_F(OnlineDownloadsTest, WithoutAServiceTheNewsScreenSaysNothing) {
  ASSERT_EQ(adapter_.Start(), kOk);
  platform::DebugCapture capture;
  SceneFactoryRecord record{nullptr, 0};
  NesysNews news(record);
  news.Load();
  EXPECT_FALSE(news.HasFile());
  EXPECT_EQ(capture.Texts(), std::vector<std::string>{});
}

// The sample event is a weekend event: offered on any day, it runs until the end of the coming
// Sunday of the cabinet's local time (that day itself on a Sunday), and its panel's UNTIL date
// is that Sunday, never a day already past. The cabinet's clock here runs 9 hours ahead of UTC,
// so a local Monday just after midnight is still Sunday in UTC.
TEST_F(OnlineDownloadsTest, TheSampleEventRunsUntilTheComingSundayOfTheDayItIsOffered) {
  constexpr int64_t kOffset = 9 * 3600;
  struct Case {
    int32_t year, month, day, hour, minute;  // local time of the offer
    int32_t untilYear, untilMonth, untilDay;
  };
  const Case cases[] = {
      {2026, 12, 16, 12, 0, 2026, 12, 20},  // a Wednesday
      {2026, 12, 20, 23, 30, 2026, 12, 20},  // the Sunday itself
      {2026, 12, 21, 0, 30, 2026, 12, 27},  // the Monday after
      {2026, 12, 29, 8, 0, 2027, 1, 3},      // across the new year
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    platform::ManualWallClock clock(platform::UtcSeconds(c.year, c.month, c.day, c.hour, c.minute, 0) - kOffset,
                                    kOffset);
    platform::SetWallClock(&clock);
    GoOnline(root_ / "content");
    NesysContentEntry entry;
    ASSERT_EQ(adapter_.GetDownloadList().GetNewest(kContentEvent, &entry), 1);
    EXPECT_EQ(entry.numberB, platform::UtcSeconds(c.untilYear, c.untilMonth, c.untilDay, 23, 59, 59) - kOffset);
    ASSERT_EQ(EventData::Instance().Load(), 1);
    const EventDate* date = EventData::Instance().GetDate();
    EXPECT_EQ((std::vector<int32_t>{date->day, date->month, date->year}),
              (std::vector<int32_t>{c.untilDay, c.untilMonth, c.untilYear}));
    GoOffline();
    platform::SetWallClock(nullptr);
  }
}

// The host's reading of local time (the TZ rule in force) at a time the test chooses.
class HostZoneClock : public platform::WallClock {
 public:
  explicit HostZoneClock(int64_t now) : now_(now) {}
  int64_t Now() override { return now_; }
  platform::CalendarTime ToLocal(int64_t seconds) override {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }

 private:
  int64_t now_;
};

// A time zone rule for the life of the object; the one before is put back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* rule) {
    const char* before = std::getenv("TZ");
    hadRule_ = before != nullptr;
    if (hadRule_) before_ = before;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadRule_) {
      setenv("TZ", before_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadRule_ = false;
  std::string before_;
};

// In the weeks the clocks change, the event still runs to the last second of the coming Sunday
// and its UNTIL date is that Sunday: a day of 25 hours on the way (the clocks go back) must not
// make it end on the Saturday, or an hour into the Sunday. Central European rules change at 3:00
// (2:00 in spring) on the last Sunday of March and October; the second rule, as Lebanon's, goes
// back at midnight, so its Saturday is the long day. 2026-10-25 and 2026-03-29 are Sundays.
TEST_F(OnlineDownloadsTest, TheSampleEventRunsUntilSundayInTheWeeksTheClocksChange) {
  constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
  constexpr char kBackAtMidnight[] = "EET-2EEST,M3.5.0/0,M10.5.0/0";
  constexpr int64_t kHour = 3600;
  struct Case {
    const char* rule;
    int32_t month, day, hour;  // local time of the offer in 2026, on the hour
    int64_t offerOffset;       // its distance from UTC
    int32_t untilMonth, untilDay;
    int64_t untilOffset;       // the distance from UTC at the end of that day
  };
  const Case cases[] = {
      {kCentralEurope, 10, 21, 12, 2 * kHour, 10, 25, 1 * kHour},   // the Wednesday before
      {kCentralEurope, 10, 24, 20, 2 * kHour, 10, 25, 1 * kHour},   // the Saturday before
      {kCentralEurope, 3, 25, 12, 1 * kHour, 3, 29, 2 * kHour},     // forward in spring
      {kBackAtMidnight, 10, 21, 12, 3 * kHour, 10, 25, 2 * kHour},  // the Wednesday before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + " 2026-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    ScopedTimeZone zone(c.rule);
    HostZoneClock clock(platform::UtcSeconds(2026, c.month, c.day, c.hour, 0, 0) - c.offerOffset);
    platform::SetWallClock(&clock);
    GoOnline(root_ / "content");
    NesysContentEntry entry;
    ASSERT_EQ(adapter_.GetDownloadList().GetNewest(kContentEvent, &entry), 1);
    EXPECT_EQ(entry.numberB,
              platform::UtcSeconds(2026, c.untilMonth, c.untilDay, 23, 59, 59) - c.untilOffset);
    ASSERT_EQ(EventData::Instance().Load(), 1);
    const EventDate* date = EventData::Instance().GetDate();
    EXPECT_EQ((std::vector<int32_t>{date->day, date->month, date->year}),
              (std::vector<int32_t>{c.untilDay, c.untilMonth, 2026}));
    GoOffline();
    platform::SetWallClock(nullptr);
  }
}

// The ticker promises what the event's panel shows: three battles won with two perfect rounds,
// 500 coins and a title, this weekend.
TEST_F(OnlineDownloadsTest, TheTickerPromisesWhatTheEventPanelShows) {
  GoOnline(root_ / "content");
  EXPECT_EQ(ReadUtf16(Offered("ticker")),
            u"VORLAX 4 WEEKEND EVENT until Sunday: Win three battles with two perfect rounds! Reward: 500 "
            u"coins and a new title.");
  const std::vector<datagen::EventEntry> events = datagen::SampleEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].battles.size(), 3u);
  EXPECT_EQ(events[0].threshold, 2u);
  EXPECT_EQ(events[0].rewardAmount, 500);
  EXPECT_NE(events[0].conditionFlags & 0x4u, 0u) << "the title is passed on";
  EXPECT_STREQ(datagen::kSampleEventLine, "Win three battles with two perfect rounds!");
}

// The screens of a cabinet whose I/O board reports the 4:3 display, on the built vorlax4,
// headless, with the simulated network service offering its event: the attract loop's first
// ranking page, the title with a credit, the mode select with its event panel and the event's
// character select. Each is looked at in the 640 x 480 picture a few
// frames after it started (the panel script says on stderr at which frame each screen it waited
// for started): the screen fills the picture to both edges (a layout of the 640 x 480 set placed
// on the wider screen of the 16:9 set stands left of the picture and leaves its right part black)
// and what must stand clear of other parts shows whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "framework/runs/HeadlessGameRun.h"
#include "net/nesys/NesysWire.h"
#include "platform/image/ImageDecoder.h"
#include "platform/system/LaunchSettings.h"
#include "support/GameProcess.h"
#include "tools/sim/SimNesysService.h"

namespace {

const char kScreensScript[] = "tests/framework/runs/scripts/event-screens.txt";
constexpr int32_t kSnapshotEvery = 15;

// "panel script: scene N started at frame F" lines: N to F.
std::map<int32_t, int64_t> ScreenStarts(const std::string& log) {
  static const std::regex kLine(R"(panel script: scene (\d+) started at frame (\d+))");
  std::map<int32_t, int64_t> starts;
  for (std::sregex_iterator it(log.begin(), log.end(), kLine), end; it != end; ++it) {
    starts[std::stoi((*it)[1].str())] = std::stoll((*it)[2].str());
  }
  return starts;
}

// The first snapshot written `after` frames or more into a screen that started at panel frame
// `start` (the panel's frame F is the picture's frame F + 1).
std::string SnapshotAfter(const HeadlessGameRun& run, int64_t start, int64_t after) {
  const int64_t wanted = start + 1 + after;
  const int64_t frame = (wanted + kSnapshotEvery - 1) / kSnapshotEvery * kSnapshotEvery;
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(frame));
  return run.ShotsFolder() + name;
}

bool ReadPicture(const std::string& path, platform::ArgbImage* image) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  return !bytes.empty() && platform::DecodePng(bytes.data(), bytes.size(), image);
}

// The brightest channel of a pixel.
int Brightness(uint32_t pixel) {
  const int red = (pixel >> 16) & 0xFF;
  const int green = (pixel >> 8) & 0xFF;
  const int blue = pixel & 0xFF;
  return std::max(red, std::max(green, blue));
}

// The share (0 to 1) of a column band's pixels between the picture's top and bottom 60 rows
// (where the overlay's credit lines stand) that are not black.
double LitShare(const platform::ArgbImage& image, uint32_t left, uint32_t right) {
  int lit = 0;
  int all = 0;
  for (uint32_t y = 60; y < image.height - 60; ++y) {
    for (uint32_t x = left; x < right; ++x) {
      ++all;
      if (Brightness(image.pixels[y * image.width + x]) > 12) ++lit;
    }
  }
  return all == 0 ? 0.0 : static_cast<double>(lit) / all;
}

// Pixels within `tolerance` of `colour` in every channel, inside [left, right) x [top, bottom).
int CountColour(const platform::ArgbImage& image, uint32_t colour, int tolerance, uint32_t left,
                uint32_t top, uint32_t right, uint32_t bottom) {
  int count = 0;
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = left; x < right; ++x) {
      const uint32_t pixel = image.pixels[y * image.width + x];
      bool near = true;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((colour >> shift) & 0xFF);
        if (a - b > tolerance || b - a > tolerance) near = false;
      }
      if (near) ++count;
    }
  }
  return count;
}

struct Screen {
  int32_t scene;
  const char* name;
  int64_t after;  // frames into the screen, when it has come to rest
};

}  // namespace

TEST(FourByThreeRun, EveryScreenFillsThePictureAndShowsItsPartsWhole) {
  HeadlessGameRun run(kScreensScript, "four-by-three");
  ASSERT_TRUE(run.HasScript()) << run.ScriptPath();
  run.AddOptions({"--display", "4:3"});
  ConfigRecord config;
  config.peerType = kPeerNoLan;  // the boot does not search the LAN for a master
  run.StoreSettings(config);
  const std::string savedRunDir = platform::Settings().runDir;
  platform::Settings().runDir = run.RunFolder();
  std::filesystem::create_directories(GameContentFolder());
  SimNesysService service;
  ASSERT_TRUE(service.Start(nesys::kPipeName, GameContentFolder()));
  // The character select comes to rest before the script's first press, 120 frames into it.
  const std::vector<std::string> end = {"22 EventSelect 0"};
  const int status = run.Run(end, 10, 12000, kSnapshotEvery, 2400.0);
  service.Stop();
  platform::Settings().runDir = savedRunDir;
  ASSERT_EQ(status, 0) << run.Log();
  const std::string log = run.Log();
  ExpectCleanLog(log);

  const std::map<int32_t, int64_t> starts = ScreenStarts(log);
  const Screen screens[] = {
      {8, "ranking page", 200}, {6, "title", 60},     {11, "mode select", 80},
      {22, "character select", 90},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    const auto start = starts.find(screen.scene);
    ASSERT_NE(start, starts.end()) << log;
    const std::string path = SnapshotAfter(run, start->second, screen.after);
    platform::ArgbImage picture;
    ASSERT_TRUE(ReadPicture(path, &picture)) << path;
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);
    // Both edges of the picture show the screen: a layout placed on the 960-wide screen of the
    // 16:9 set leaves the right third black.
    EXPECT_GT(LitShare(picture, 0, 40), 0.6) << path;
    EXPECT_GT(LitShare(picture, 600, 640), 0.6) << path;
    EXPECT_GT(LitShare(picture, 440, 480), 0.6) << path;
    // The event panel beside the mode list shows whole: its purple ground (0x402050 at seven
    // eighths over the screen's dark red) fills most of its 180 x 165 pixels. Where the mode
    // bars lay over it, less than half of it showed.
    if (screen.scene == 11) {
      EXPECT_GT(CountColour(picture, 0xFF402050u, 20, 320, 60, 640, 300), 7000) << path;
    }
  }
}

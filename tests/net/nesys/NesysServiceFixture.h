#pragma once
// A private run directory and content folder with the simulated network service, for tests
// that talk to it through the pipe.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "net/nesys/NesysWire.h"
#include "platform/system/HostPath.h"
#include "platform/system/LaunchSettings.h"
#include "tools/sim/SimNesysService.h"

class NesysServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    root_ = std::filesystem::temp_directory_path() /
            ("vorlax-nesys-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "content");
    savedRunDir_ = platform::Settings().runDir;
    savedPaths_ = platform::Paths();
    platform::Settings().runDir = (root_ / "run").string();
    platform::Paths().contentRoot = (root_ / "content").string();
  }
  void TearDown() override {
    service_.Stop();
    platform::Settings().runDir = savedRunDir_;
    platform::Paths() = savedPaths_;
    std::filesystem::remove_all(root_);
  }

  bool StartService() {
    return service_.Start(nesys::kPipeName, (root_ / "content").string());
  }

  // Calls step until done holds. What is waited for comes from the client's threads, which
  // poll every 100 ms and which a busy machine may leave without the processor for seconds: the
  // minute is a net that only a hang reaches, not a time the answer must beat.
  static bool WaitFor(const std::function<bool()>& done,
                      const std::function<void()>& step = [] {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      step();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  std::filesystem::path root_;
  SimNesysService service_;

 private:
  std::string savedRunDir_;
  platform::PathSettings savedPaths_;
};

// What the cabinet's connection to the network service says on the debug output, through the
// real client path: the connection, the adapter, the client with its threads, and the pipe to
// the simulated service (or no service at all).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/nesys/NesysAdapter.h"
#include "net/nesys/NesysConnection.h"
#include "platform/system/DebugOutput.h"
#include "tests/net/nesys/NesysServiceFixture.h"

namespace {

class NesysConnectionTest : public NesysServiceFixture {
 protected:
  void TearDown() override {
    NesysConnection::Instance().Shutdown();
    NesysServiceFixture::TearDown();
  }

  // Frames of the connection, each pausing `pauseMs` so that the client's threads (polling
  // every 100 ms) are heard, until done holds or the frames are played. Counts the times the
  // adapter went offline: each is one retry of the connection.
  void RunFrames(int32_t frames, const std::function<bool()>& done, int32_t pauseMs = 1) {
    NesysAdapter& adapter = NesysAdapter::Instance();
    for (int32_t frame = 0; frame < frames && !done(); ++frame) {
      NesysConnection::Instance().Update();
      const int32_t state = adapter.GetState();
      if (state == kNesysOffline && lastState_ != kNesysOffline) ++retries_;
      lastState_ = state;
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
  }

  // The connection's lines said since the last call.
  std::vector<std::string> Said() {
    std::vector<std::string> lines;
    const std::vector<std::string> texts = log_.Texts();
    for (size_t i = seen_; i < texts.size(); ++i) {
      if (texts[i].rfind("network service: ", 0) == 0) lines.push_back(texts[i]);
    }
    seen_ = texts.size();
    return lines;
  }

  platform::DebugCapture log_;
  size_t seen_ = 0;
  int32_t retries_ = 0;
  int32_t lastState_ = -1;
};

using Lines = std::vector<std::string>;

// While the service answers the start-up requests: a retry window of three seconds or more.
constexpr int32_t kAnswerFrameMs = 5;

// Without a service the cabinet tries again every 600 frames; it says once that the service
// cannot be reached and then keeps quiet while it retries. When the service starts later, the
// retry that finds it says only that the cabinet is online: the closing of the failed attempt
// and the new connection on the way are steps of the retry, not news. A connection the operator
// closes is said.
TEST_F(NesysConnectionTest, RetriesAreQuietAndALateServiceIsSaidOnlyOnline) {
  int32_t thresholds[3][5] = {};
  NesysConnection::Instance().Start(thresholds);
  RunFrames(3 * NesysConnection::kRetryFrames + 100, [&] { return retries_ >= 3; });
  ASSERT_GE(retries_, 3) << "three retries";
  RunFrames(100, [] { return false; });
  EXPECT_EQ(Said(), (Lines{"network service: unreachable, playing offline\n"}));

  // Longer frames while the service answers the start-up requests, which takes it a second or
  // more on a busy machine: at a millisecond a frame the next retry could cut the attempt off
  // before it came online.
  ASSERT_TRUE(StartService());
  RunFrames(3 * NesysConnection::kRetryFrames,
            [] { return NesysAdapter::Instance().GetState() == kNesysOnline; }, kAnswerFrameMs);
  ASSERT_EQ(NesysAdapter::Instance().GetState(), kNesysOnline);
  RunFrames(100, [] { return false; });
  EXPECT_EQ(Said(), (Lines{"network service: online\n"}));

  // The operator's test menu closes the connection: that is news.
  NesysConnection::Instance().Suspend();
  RunFrames(NesysConnection::kRetryFrames,
            [] { return NesysAdapter::Instance().GetState() == kNesysOffline; });
  EXPECT_EQ(Said(), (Lines{"network service: closing\n", "network service: offline\n"}));
}

// The operator's test menu closes the connection, and the game that starts again at the boot
// after it tries the service anew: a service that was unreachable before is still unreachable,
// which was said. It is said again only once the service was online and was lost again.
TEST_F(NesysConnectionTest, AnUnreachableServiceIsSaidOncePerLossThroughTestMenuVisits) {
  const auto inError = [] { return NesysAdapter::Instance().GetState() == kNesysError; };
  const auto online = [] { return NesysAdapter::Instance().GetState() == kNesysOnline; };
  // Each visit: the operator spends a while in the menu, which closes the connection; out of
  // it until the new attempt has failed, then a retry of it.
  const auto visitTheTestMenu = [&] {
    NesysConnection::Instance().Suspend();
    RunFrames(300, [] { return false; });
    NesysConnection::Instance().Resume();
    RunFrames(NesysConnection::kRetryFrames, inError);
    ASSERT_TRUE(inError());
    const int32_t before = retries_;
    RunFrames(2 * NesysConnection::kRetryFrames + 100, [&] { return retries_ > before; });
    RunFrames(100, [] { return false; });
  };
  int32_t thresholds[3][5] = {};
  NesysConnection::Instance().Start(thresholds);
  RunFrames(NesysConnection::kRetryFrames, inError);
  ASSERT_TRUE(inError());
  EXPECT_EQ(Said(), (Lines{"network service: unreachable, playing offline\n"}));
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    visitTheTestMenu();
    EXPECT_EQ(Said(), Lines{});
  }

  // Found, then lost: the loss is news again, once, however many menu visits follow.
  ASSERT_TRUE(StartService());
  RunFrames(3 * NesysConnection::kRetryFrames, online, kAnswerFrameMs);
  ASSERT_TRUE(online());
  EXPECT_EQ(Said(), (Lines{"network service: online\n"}));
  service_.Stop();
  NesysConnection::Instance().Suspend();
  RunFrames(300, [] { return false; });
  NesysConnection::Instance().Resume();
  RunFrames(NesysConnection::kRetryFrames, inError);
  ASSERT_TRUE(inError());
  RunFrames(100, [] { return false; });  // the state is noted at the next update
  const Lines lost = Said();
  ASSERT_FALSE(lost.empty());
  EXPECT_EQ(lost.back(), "network service: unreachable, playing offline\n");
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    visitTheTestMenu();
    EXPECT_EQ(Said(), Lines{});
  }
}

}  // namespace

// The loader thread under load, as a scene change gives it: many requests at once on the real
// thread (the main thread only kicks it), some sharing one file, some decompressing while they
// read, and some closed while their transfer is under way. Every request that is kept must end
// with its file's bytes; every close must give back its request, file and command. This test is
// also run under ThreadSanitizer (./test), which checks that the loader's hand-over of data to
// the main thread is ordered.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "io/FileSystem.h"
#include "io/TempDataRoot.h"
#include "tests/io/ByteSizes.h"
#include "tools/datagen/CompressWriters.h"

using datagen::Bytes;

namespace {

constexpr int kRounds = 4;
constexpr int kSharedFiles = 2;
constexpr int kSharers = 4;  // requests on each shared file per round
constexpr int kPackedFiles = 3;
constexpr int kClosedEarly = 4;

// Random byte values below 61.
Bytes SmallByteValues(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(random() % 61);
  return data;
}

struct Expected {
  FileRequest* request;
  const Bytes* data;
};

class LoaderThreadStress : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kSharedFiles; ++i) {
      shared_.push_back(SmallByteValues(kMiB + 4096 * i + 7, 100 + i));
      root_.Write(SharedPath(i), shared_.back());
    }
    for (int i = 0; i < kPackedFiles; ++i) {
      packed_.push_back(SmallByteValues(kMiB / 2 + 999 * i, 200 + i));
      root_.Write(PackedPath(i), datagen::WriteEmz(packed_.back()));
    }
    // Large enough to take several passes, so a close lands mid-transfer.
    large_ = SmallByteValues(3 * kMiB + 5, 300);
    root_.Write("Battle\\large.bin", large_);
    const FileSystemCounts counts = {32, 64, 64};
    ASSERT_EQ(system_.Start(&counts), kOk);
  }
  void TearDown() override { system_.Stop(); }

  static std::string SharedPath(int i) { return "Battle\\Stage\\shared" + std::to_string(i) + ".bin"; }
  static std::string PackedPath(int i) { return "Battle\\Chara\\packed" + std::to_string(i) + ".emz"; }

  // Kicks the loader until every request is done or has failed, or the time is up.
  bool KickUntilSettled(const std::vector<Expected>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      bool settled = true;
      for (const Expected& e : expected) {
        const int32_t status = e.request->GetStatus();
        settled = settled && (status == kFileDone || status < 0);
      }
      if (settled) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      system_.Kick();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // Kicks the loader until the pools hold nothing, or the time is up.
  bool KickUntilEmpty() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (system_.GetRequestsInUse() != 0 || system_.GetFilesInUse() != 0 ||
           system_.GetCommandsInUse() != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      system_.Kick();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  TempDataRoot root_;
  FileSystem system_;
  std::vector<Bytes> shared_;
  std::vector<Bytes> packed_;
  Bytes large_;
};

}  // namespace

TEST_F(LoaderThreadStress, SharedCompressedAndClosedRequestsOnTheRealThread) {
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Expected> kept;
    std::vector<FileRequest*> closedEarly;
    for (int sharer = 0; sharer < kSharers; ++sharer) {
      for (int i = 0; i < kSharedFiles; ++i) {
        FileRequest* request = system_.OpenRead(SharedPath(i).c_str(), kFileShareable);
        ASSERT_NE(request, nullptr);
        kept.push_back({request, &shared_[i]});
      }
      // Closed requests of the large file come and go between the others.
      if (sharer < kClosedEarly) {
        FileRequest* request = system_.OpenRead("Battle\\large.bin", 0);
        ASSERT_NE(request, nullptr);
        closedEarly.push_back(request);
      }
      system_.Kick();
    }
    for (int i = 0; i < kPackedFiles; ++i) {
      FileRequest* request = system_.OpenRead(PackedPath(i).c_str(), kFileDecompress | 0x0B);
      ASSERT_NE(request, nullptr);
      kept.push_back({request, &packed_[i]});
    }
    // Each early close comes at another point of the transfer: before the loader saw the open,
    // after a kick or two, or when the loader is well into the file.
    for (size_t i = 0; i < closedEarly.size(); ++i) {
      for (size_t kick = 0; kick < i; ++kick) {
        system_.Kick();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
      EXPECT_EQ(system_.Close(closedEarly[i]), 1);
    }

    ASSERT_TRUE(KickUntilSettled(kept)) << "round " << round;
    for (size_t i = 0; i < kept.size(); ++i) {
      const Expected& e = kept[i];
      ASSERT_EQ(e.request->GetStatus(), kFileDone) << "round " << round << " request " << i;
      ASSERT_EQ(e.request->GetSize(), static_cast<int32_t>(e.data->size()));
      const auto* bytes = static_cast<const uint8_t*>(e.request->GetData());
      ASSERT_TRUE(std::equal(e.data->begin(), e.data->end(), bytes))
          << "round " << round << " request " << i;
    }
    for (const Expected& e : kept) EXPECT_EQ(system_.Close(e.request), 1);
    ASSERT_TRUE(KickUntilEmpty()) << "round " << round << ": requests "
                                  << system_.GetRequestsInUse() << ", files "
                                  << system_.GetFilesInUse() << ", commands "
                                  << system_.GetCommandsInUse();
  }
}

// Missing files among a scene's requests on the real thread: each fails with its status and
// every file behind it loads, shared or compressed.
TEST_F(LoaderThreadStress, MissingFilesFailAndTheRequestsBehindThemLoadOnTheRealThread) {
  std::vector<Expected> kept;
  std::vector<FileRequest*> missing;
  for (int i = 0; i < kSharedFiles; ++i) {
    const std::string path = "Game\\Sound\\missing" + std::to_string(i) + ".csb";
    FileRequest* gone = system_.OpenRead(path.c_str(), i == 0 ? kFilePriorityUrgent : 0);
    ASSERT_NE(gone, nullptr);
    missing.push_back(gone);
    FileRequest* request = system_.OpenRead(SharedPath(i).c_str(), kFileShareable);
    ASSERT_NE(request, nullptr);
    kept.push_back({request, &shared_[i]});
    FileRequest* packed = system_.OpenRead(PackedPath(i).c_str(), kFileDecompress | 0x0B);
    ASSERT_NE(packed, nullptr);
    kept.push_back({packed, &packed_[i]});
    system_.Kick();
  }
  std::vector<Expected> all = kept;
  for (FileRequest* gone : missing) all.push_back({gone, nullptr});
  ASSERT_TRUE(KickUntilSettled(all));
  for (FileRequest* gone : missing) EXPECT_EQ(gone->GetStatus(), kFileOpenFailed);
  for (size_t i = 0; i < kept.size(); ++i) {
    const Expected& e = kept[i];
    ASSERT_EQ(e.request->GetStatus(), kFileDone) << "request " << i;
    const auto* bytes = static_cast<const uint8_t*>(e.request->GetData());
    ASSERT_TRUE(std::equal(e.data->begin(), e.data->end(), bytes)) << "request " << i;
  }
  for (const Expected& e : all) EXPECT_EQ(system_.Close(e.request), 1);
  ASSERT_TRUE(KickUntilEmpty());
}

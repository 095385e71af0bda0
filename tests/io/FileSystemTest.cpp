/*
 * Tests FileSystem, which serves file requests in passes, and FileRef, which counts references to
 * one loaded file. The fixture starts a system over a temporary data root and runs ServicePass
 * itself, so a test can check a request after each pass. A request is idle once opened,
 * transferring while its file needs more than one pass of at most one mebibyte, then done or
 * negative on failure. A close is queued and carried out by the next pass, so tests run one more
 * pass before checking the in-use counts. Two tests instead kick the loader thread and wait at
 * most 20 seconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "io/FileRef.h"
#include "io/FileSystem.h"
#include "io/TempDataRoot.h"
#include "tests/io/ByteSizes.h"
#include "tools/datagen/CompressWriters.h"

using datagen::Bytes;

namespace {

// The same seed always gives the same bytes; each byte is the low eight bits of one mt19937 draw.
Bytes RandomBytes(size_t size, uint32_t seed = 1) {
  std::mt19937 random(seed);
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(random());
  return data;
}

// Copies GetSize bytes from GetData, or gives no bytes when the data pointer is null, as for a
// failed request.
Bytes RequestContents(const FileStream* file) {
  const uint8_t* data = static_cast<const uint8_t*>(file->GetData());
  return data == nullptr ? Bytes() : Bytes(data, data + file->GetSize());
}

// A file system whose passes the test runs itself; the loader thread is never kicked.
class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const FileSystemCounts counts = {16, 16, 32};
    ASSERT_EQ(system_.Start(&counts), kOk);
  }
  void TearDown() override { system_.Stop(); }

  // Runs passes until the request is done or has failed; the number of passes.
  int PassesUntilSettled(FileRequest* request, int limit = 20) {
    // Counts the pass that settled the request, so a request done in the first pass gives 1; -1
    // means it was still unsettled after limit passes.
    for (int passes = 1; passes <= limit; ++passes) {
      system_.ServicePass();
      if (request->GetStatus() == kFileDone || request->GetStatus() < 0) return passes;
    }
    return -1;
  }

  TempDataRoot root_;
  FileSystem system_;
};

}  // namespace

// The file is written as Battle\big.bin and opened as battle\BIG.bin, so lookup ignores case while
// GetPath keeps the caller's spelling. Before any pass the request is idle, with size -1 and no
// data.
TEST_F(FileSystemTest, ReadsAFileInPassesOfAtMostOneMebibyte) {
  const Bytes data = RandomBytes(3 * kMiB);
  root_.Write("Battle\\big.bin", data);
  FileRequest* request = system_.OpenRead("battle\\BIG.bin", 0);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->GetStatus(), kFileIdle);
  EXPECT_EQ(request->GetSize(), -1);
  EXPECT_EQ(request->GetData(), nullptr);

  // Pass 1 sizes the file and reads its first mebibyte, so 1 of 3 MiB is done. Pass 2 reads the
  // second mebibyte, and pass 3 reads the last and makes the request done.
  system_.ServicePass();
  EXPECT_EQ(request->GetStatus(), kFileTransferring);
  EXPECT_EQ(request->GetSize(), static_cast<int32_t>(3 * kMiB));
  system_.UpdateProgress();
  EXPECT_EQ(system_.GetTotalBytes(), 3 * kMiB);
  EXPECT_EQ(system_.GetDoneBytes(), kMiB);
  system_.ServicePass();
  EXPECT_EQ(request->GetStatus(), kFileTransferring);
  system_.ServicePass();
  EXPECT_EQ(request->GetStatus(), kFileDone);
  EXPECT_EQ(RequestContents(request), data);
  EXPECT_STREQ(request->GetPath(), "battle\\BIG.bin");

  // Close returns 1 for a request it accepted; the release happens in the next pass, after which
  // no request, file or command is in use.
  EXPECT_EQ(system_.Close(request), 1);
  system_.ServicePass();
  EXPECT_EQ(system_.GetRequestsInUse(), 0);
  EXPECT_EQ(system_.GetFilesInUse(), 0);
  EXPECT_EQ(system_.GetCommandsInUse(), 0);
}

TEST_F(FileSystemTest, DecompressesWhileReading) {
  const Bytes data = RandomBytes(2 * kMiB + 17, 3);
  root_.Write("Battle\\pack.tex.emz", datagen::WriteEmz(data));
  FileRequest* request = system_.OpenRead("Battle\\pack.tex.emz", kFileDecompress | 0x0B);
  ASSERT_NE(request, nullptr);
  // The flags ask for decompression, so the request's data is the 2 MiB + 17 bytes given to
  // WriteEmz, not the bytes of the file; it settles in 3 passes.
  EXPECT_EQ(PassesUntilSettled(request), 3);
  EXPECT_EQ(request->GetStatus(), kFileDone);
  EXPECT_EQ(RequestContents(request), data);
  request->Close();
}

// The two shareable requests name one path in different case and share one file and one data
// buffer. The request without kFileShareable gets a file of its own, so 2 files are in use for 3
// requests.
TEST_F(FileSystemTest, ShareableRequestsForOnePathShareOneFile) {
  const Bytes data = RandomBytes(1000, 5);
  root_.Write("Game\\shared.bin", data);
  FileRequest* first = system_.OpenRead("Game\\shared.bin", kFileShareable);
  FileRequest* second = system_.OpenRead("GAME\\SHARED.BIN", kFileShareable);
  FileRequest* own = system_.OpenRead("Game\\shared.bin", 0);
  system_.ServicePass();

  EXPECT_EQ(system_.GetFilesInUse(), 2);
  ASSERT_EQ(first->GetStatus(), kFileDone);
  ASSERT_EQ(second->GetStatus(), kFileDone);
  EXPECT_EQ(first->GetData(), second->GetData());
  EXPECT_NE(own->GetData(), first->GetData());
  EXPECT_EQ(RequestContents(second), data);

  // Closing first and own leaves one file, still held for second, and its data stays readable.
  first->Close();
  own->Close();
  system_.ServicePass();
  EXPECT_EQ(system_.GetFilesInUse(), 1);
  EXPECT_EQ(RequestContents(second), data);  // still held by the second request
  second->Close();
  system_.ServicePass();
  EXPECT_EQ(system_.GetFilesInUse(), 0);
}

// The background request is opened first yet served last, and the urgent one is opened last yet
// served first. Requests with flags 0 and kFilePriorityNormal are served in the order they were
// opened.
TEST_F(FileSystemTest, ServesUrgentRequestsFirstAndBackgroundOnesLast) {
  for (const char* name : {"a", "b", "c", "urgent", "late"}) root_.Write(name, RandomBytes(kMiB));
  FileRequest* late = system_.OpenRead("late", kFilePriorityBackground);
  FileRequest* a = system_.OpenRead("a", 0);
  FileRequest* b = system_.OpenRead("b", kFilePriorityNormal);
  FileRequest* c = system_.OpenRead("c", 0);
  FileRequest* urgent = system_.OpenRead("urgent", kFilePriorityUrgent);

  // Each file takes one whole pass, so the order of completion is the order of service.
  FileRequest* const expected[] = {urgent, a, b, c, late};
  for (FileRequest* next : expected) {
    system_.ServicePass();
    EXPECT_EQ(next->GetStatus(), kFileDone) << next->GetPath();
  }
  for (FileRequest* request : expected) request->Close();
}

// A request whose file is missing fails in the first pass and leaves the service list: the
// requests behind it (whatever its priority, shared or not) are served in that same pass. The
// failed request keeps its status and its file until its owner closes it.
TEST_F(FileSystemTest, AMissingFileFailsAndTheRequestsBehindItAreServed) {
  struct Case {
    const char* name;
    uint32_t flags;
    int sharers;  // requests on the missing path
  };
  // The missing file is asked for by one plain request, by one urgent request, or by two shareable
  // requests; in each case the two requests behind it must finish in the same pass.
  const Case cases[] = {
      {"normal", 0, 1},
      {"urgent", kFilePriorityUrgent, 1},
      {"shared", kFileShareable, 2},
  };
  const Bytes first = RandomBytes(100, 3);
  const Bytes second = RandomBytes(kMiB / 2, 4);
  root_.Write("present.bin", first);
  root_.Write("Game\\second.bin", second);
  for (const Case& c : cases) {
    FileRequest* missing[2] = {};
    for (int i = 0; i < c.sharers; ++i) missing[i] = system_.OpenRead("missing.bin", c.flags);
    FileRequest* present = system_.OpenRead("present.bin", 0);
    FileRequest* later = system_.OpenRead("game\\SECOND.bin", 0);
    system_.ServicePass();
    for (int i = 0; i < c.sharers; ++i) EXPECT_EQ(missing[i]->GetStatus(), kFileOpenFailed) << c.name;
    EXPECT_EQ(missing[0]->GetData(), nullptr) << c.name;
    EXPECT_EQ(missing[0]->GetSize(), -1) << c.name;
    ASSERT_EQ(present->GetStatus(), kFileDone) << c.name;
    EXPECT_EQ(RequestContents(present), first) << c.name;
    ASSERT_EQ(later->GetStatus(), kFileDone) << c.name;
    EXPECT_EQ(RequestContents(later), second) << c.name;
    // Further passes leave the failure as it is; the file is held until the close.
    system_.ServicePass();
    EXPECT_EQ(missing[0]->GetStatus(), kFileOpenFailed) << c.name;
    // 3 files in every case: the failed path holds one file (shared by both requests in the shared
    // case), and the two files that were read hold one each.
    EXPECT_EQ(system_.GetFilesInUse(), 3) << c.name;
    for (int i = 0; i < c.sharers; ++i) missing[i]->Close();
    present->Close();
    later->Close();
    system_.ServicePass();
    EXPECT_EQ(system_.GetFilesInUse(), 0) << c.name;
    EXPECT_EQ(system_.GetRequestsInUse(), 0) << c.name;
  }
}

// The failure is the request's answer: a file that appears afterwards is read by a new request,
// not by the failed one.
TEST_F(FileSystemTest, AFailedRequestStaysFailedAndANewRequestReadsTheFileOnceItExists) {
  // The request fails in its first pass. Creating the file, under a name that differs only in
  // case, and running another pass does not revive it.
  FileRequest* missing = system_.OpenRead("later.bin", 0);
  system_.ServicePass();
  EXPECT_EQ(missing->GetStatus(), kFileOpenFailed);
  const Bytes data = RandomBytes(300, 7);
  root_.Write("LATER.BIN", data);
  system_.ServicePass();
  EXPECT_EQ(missing->GetStatus(), kFileOpenFailed);
  missing->Close();
  FileRequest* again = system_.OpenRead("later.bin", 0);
  // A fresh request for the same path settles in one pass, since the file exists before that pass.
  EXPECT_EQ(PassesUntilSettled(again), 1);
  EXPECT_EQ(RequestContents(again), data);
  again->Close();
  system_.ServicePass();
  EXPECT_EQ(system_.GetFilesInUse(), 0);
}

// A file shorter than it was when it was sized fails in the middle of its transfer; the request
// behind it is served all the same.
TEST_F(FileSystemTest, AFileThatBreaksOffWhileReadFailsAndTheNextIsServed) {
  root_.Write("shrinks.bin", RandomBytes(3 * kMiB, 5));
  const Bytes data = RandomBytes(1000, 6);
  root_.Write("after.bin", data);
  FileRequest* shrinking = system_.OpenRead("shrinks.bin", 0);
  FileRequest* after = system_.OpenRead("after.bin", kFilePriorityBackground);
  system_.ServicePass();  // sized, then the first mebibyte
  EXPECT_EQ(shrinking->GetStatus(), kFileTransferring);
  // Rewritten to 1 MiB + 10 bytes after being sized at 3 MiB, the file runs short during the
  // second mebibyte. The request fails and loses its data, and the background request behind it
  // completes in that same pass.
  root_.Write("shrinks.bin", RandomBytes(kMiB + 10, 5));
  system_.ServicePass();
  EXPECT_EQ(shrinking->GetStatus(), kFileFailed);
  EXPECT_EQ(shrinking->GetData(), nullptr);
  EXPECT_EQ(after->GetStatus(), kFileDone);
  EXPECT_EQ(RequestContents(after), data);
  shrinking->Close();
  after->Close();
  system_.ServicePass();
  EXPECT_EQ(system_.GetFilesInUse(), 0);
}

// Closing before any pass leaves two commands queued, the open and the close; one pass clears
// both, and no file or request remains in use.
TEST_F(FileSystemTest, ACloseBeforeTheOpenWasProcessedReleasesTheFile) {
  root_.Write("quick.bin", RandomBytes(10));
  FileRequest* request = system_.OpenRead("quick.bin", 0);
  EXPECT_EQ(system_.Close(request), 1);
  EXPECT_EQ(system_.GetCommandsInUse(), 2);
  system_.ServicePass();
  EXPECT_EQ(system_.GetFilesInUse(), 0);
  EXPECT_EQ(system_.GetRequestsInUse(), 0);
  EXPECT_EQ(system_.GetCommandsInUse(), 0);
}

// No pass runs, so the file need not exist. With all 16 request slots taken, a 17th OpenRead and
// an OpenWrite both return null without queuing a command, and Close(nullptr) returns 0.
TEST_F(FileSystemTest, WithEveryRequestInUseOpenReadQueuesNothing) {
  FileRequest* requests[16];
  for (FileRequest*& request : requests) {
    request = system_.OpenRead("x.bin", 0);
    ASSERT_NE(request, nullptr);
  }
  EXPECT_EQ(system_.GetCommandsInUse(), 16);
  EXPECT_EQ(system_.OpenRead("x.bin", 0), nullptr);
  EXPECT_EQ(system_.OpenWrite("x.bin", "data", 4, 0), nullptr);
  EXPECT_EQ(system_.GetCommandsInUse(), 16);
  EXPECT_EQ(system_.GetRequestsInUse(), 16);
  EXPECT_EQ(system_.Close(nullptr), 0);
  for (FileRequest* request : requests) request->Close();
  system_.ServicePass();
  EXPECT_EQ(system_.GetRequestsInUse(), 0);
}

// OpenWrite works from the caller's buffer, and GetData returns that same pointer. kMiB + 500
// bytes take 2 passes, and the path d:\ranking.bin lands in the data root's backup folder.
TEST_F(FileSystemTest, WritesTheCallersDataInPasses) {
  const Bytes data = RandomBytes(kMiB + 500, 9);
  FileRequest* request = system_.OpenWrite("d:\\ranking.bin", data.data(),
                                           static_cast<uint32_t>(data.size()),
                                           kFilePriorityUrgent | kFileShareable);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(PassesUntilSettled(request), 2);
  EXPECT_EQ(request->GetData(), data.data());
  request->Close();
  system_.ServicePass();

  Bytes written;
  ASSERT_TRUE(datagen::ReadHostFile((root_.Root() / "backup" / "ranking.bin").string(), &written));
  EXPECT_EQ(written, data);
}

// The fixture has already started the system, so a second Start fails with kErrInvalid. After
// Stop, counts of zero or below are raised to 1, and null counts give 256 files, 256 requests and
// 128 commands.
TEST_F(FileSystemTest, StartsOnceAndTakesAtLeastOneOfEach) {
  const FileSystemCounts counts = {4, 4, 4};
  EXPECT_EQ(system_.Start(&counts), kErrInvalid);
  system_.Stop();
  const FileSystemCounts none = {0, -3, 0};
  ASSERT_EQ(system_.Start(&none), kOk);
  EXPECT_EQ(system_.GetFileCapacity(), 1);
  EXPECT_EQ(system_.GetRequestCapacity(), 1);
  EXPECT_EQ(system_.GetCommandCapacity(), 1);
  system_.Stop();
  ASSERT_EQ(system_.Start(nullptr), kOk);
  EXPECT_EQ(system_.GetFileCapacity(), 256);
  EXPECT_EQ(system_.GetRequestCapacity(), 256);
  EXPECT_EQ(system_.GetCommandCapacity(), 128);
}

// No fixture here: the real loader thread serves the request, kicked every millisecond until the
// request is done or 20 seconds pass.
TEST(FileSystem, TheLoaderThreadServesARequestWhenKicked) {
  TempDataRoot root;
  const Bytes data = RandomBytes(2 * kMiB + 3, 11);
  root.Write("Game\\thread.bin", data);
  FileSystem system;
  ASSERT_EQ(system.Start(nullptr), kOk);
  FileRequest* request = system.OpenRead("Game\\thread.bin", 0);
  ASSERT_NE(request, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (request->GetStatus() != kFileDone && std::chrono::steady_clock::now() < deadline) {
    system.Kick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(request->GetStatus(), kFileDone);
  EXPECT_EQ(RequestContents(request), data);
  request->Close();
  system.Stop();
  EXPECT_FALSE(system.IsRunning());
}

TEST(FileRef, SynchronousAcquisitionReadsAtOnceAndCounts) {
  TempDataRoot root;
  const Bytes data = RandomBytes(4000, 13);
  root.Write("Battle\\Chara\\F00\\F00.cmn.emz", datagen::WriteEmz(data));
  FileRef ref;
  // Acquire with 1 as its second argument loads before it returns, and it returns the reference
  // count.
  EXPECT_EQ(ref.Acquire("Battle\\Chara\\F00\\F00.cmn.emz", 1, 0x400B), 1);
  ASSERT_TRUE(ref.IsLoaded());
  EXPECT_EQ(ref.GetSize(), 4000);
  EXPECT_EQ(Bytes(static_cast<const uint8_t*>(ref.GetData()),
                  static_cast<const uint8_t*>(ref.GetData()) + 4000),
            data);
  // While a reference is held, a further Acquire only raises the count, whatever path it names;
  // the file goes only when the count falls to zero.
  EXPECT_EQ(ref.Acquire("ignored", 1, 0), 2);
  ref.Release(false);
  EXPECT_TRUE(ref.IsLoaded());
  ref.Release(false);
  EXPECT_FALSE(ref.IsLoaded());
  EXPECT_EQ(ref.GetFile(), nullptr);

  FileRef missing;
  // A missing file gives -1 and leaves no reference or file behind.
  EXPECT_EQ(missing.Acquire("Battle\\missing.emz", 1, 0x400B), -1);
  EXPECT_EQ(missing.GetReferences(), 0);
  EXPECT_EQ(missing.GetFile(), nullptr);
}

// With 0 as its second argument, Acquire goes through the FileSystem::Instance singleton, which is
// started here with counts 2, 1 and 8 and stopped at the end.
TEST(FileRef, AsynchronousAcquisitionGoesThroughTheLoaderThread) {
  TempDataRoot root;
  const Bytes data = RandomBytes(3000, 17);
  root.Write("Battle\\Hud\\CMN\\cockpit.ems.emz", datagen::WriteEmz(data));
  FileSystem& system = FileSystem::Instance();
  const FileSystemCounts counts = {2, 1, 8};
  ASSERT_EQ(system.Start(&counts), kOk);
  {
    FileRef ref;
    ASSERT_EQ(ref.Acquire("Battle\\Hud\\CMN\\cockpit.ems.emz", 0, 0x400B), 1);
    EXPECT_FALSE(ref.IsLoaded());
    FileRef second;
    EXPECT_EQ(second.Acquire("Battle\\Hud\\CMN\\cockpit.ems.emz", 0, 0x400B), -1);  // pool full
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ref.IsLoaded() && std::chrono::steady_clock::now() < deadline) {
      system.Kick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ref.IsLoaded());
    EXPECT_EQ(ref.GetSize(), 3000);
    // Release(true) on the only reference drops the count to 0.
    ref.Release(true);
    EXPECT_EQ(ref.GetReferences(), 0);
  }
  system.Stop();
}

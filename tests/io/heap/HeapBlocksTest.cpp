// File buffers and codec output once the game heap is configured. This binary configures the
// heap behind operator new, so it holds these tests alone.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/Heap.h"
#include "io/File.h"
#include "io/MemoryCodec.h"
#include "io/TempDataRoot.h"
#include "tools/datagen/CompressWriters.h"

using datagen::Bytes;

namespace {

void ConfigureHeap() {
  Heap& heap = Heap::Instance();
  if (heap.IsReady()) return;
  const HeapConfig config = {64u << 20, 4096, 0, 1, nullptr};
  ASSERT_EQ(heap.Configure(&config), kOk);
}

}  // namespace

TEST(HeapBlocks, FileBuffersAndCodecOutputLiveInTheArena) {
  ConfigureHeap();
  Heap& heap = Heap::Instance();
  TempDataRoot root;
  const Bytes data(100000, 'x');
  root.Write("Game\\a.emz", datagen::WriteEmz(data));

  for (uint32_t kind : {kFileBufferHeap, kFileBufferByHandle}) {
    const uint32_t liveBefore = heap.GetLiveCount();
    File file;
    ASSERT_EQ(file.LoadSync("Game\\a.emz", kFileDecompress | kind), 1);
    EXPECT_TRUE(heap.Contains(file.GetData()));
    EXPECT_EQ(file.GetFlags() & kFileBufferMask, kind);
    EXPECT_EQ(file.GetSize(), 100000);
    file.Close();
    EXPECT_EQ(heap.GetLiveCount(), liveBefore);
  }

  for (uint32_t flags : {0u, MemoryCodec::kOutputByHandle}) {
    MemoryCodec* codec = MemoryCodec::Create();
    ASSERT_EQ(codec->Compress(data.data(), 100000, flags | MemoryCodec::kEmzOutput), kOk);
    EXPECT_TRUE(heap.Contains(codec->GetOutput()));
    codec->Release();
  }
  EXPECT_EQ(heap.CheckIntegrity(), kOk);
}

// A file larger than one step's budget is read in several steps, as the loader thread reads it:
// every step must go on filling the block the first step took, whichever rule allocated it, and
// the block must be the only one the file holds.
TEST(HeapBlocks, AFileReadInStepsKeepsOneBlockOfEitherKind) {
  ConfigureHeap();
  Heap& heap = Heap::Instance();
  TempDataRoot root;
  // Eight letters at random: the packed copy still needs several steps of input.
  std::mt19937 random(7);
  Bytes data(300000);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>('a' + random() % 8);
  root.Write("Game\\plain.bin", data);
  root.Write("Game\\packed.emz", datagen::WriteEmz(data));

  struct Case {
    const char* path;
    uint32_t flags;
  };
  const Case cases[] = {{"Game\\plain.bin", kFileBufferHeap},
                        {"Game\\plain.bin", kFileBufferByHandle},
                        {"Game\\packed.emz", kFileDecompress | kFileBufferHeap},
                        {"Game\\packed.emz", kFileDecompress | kFileBufferByHandle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " flags " + std::to_string(c.flags));
    const uint32_t liveBefore = heap.GetLiveCount();
    File file;
    ASSERT_EQ(file.Open(c.path, c.flags), 1);
    ASSERT_EQ(file.Open(c.path, file.GetFlags()), 1);  // the second open finds the size known
    int32_t steps = 0;
    int32_t status = kFileTransferring;
    uint32_t liveWhileReading = 0;
    while (status == kFileTransferring && steps < 100) {
      uint32_t budget = 65536;
      status = file.ReadStep(&budget);
      // What the first step took is all the file holds until it is closed.
      if (steps++ == 0) liveWhileReading = heap.GetLiveCount();
      if (status == kFileTransferring) {
        EXPECT_EQ(heap.GetLiveCount(), liveWhileReading) << steps;
      }
    }
    ASSERT_EQ(status, kFileDone);
    EXPECT_GT(steps, 1);
    const uint8_t* read = static_cast<const uint8_t*>(file.GetData());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(file.GetSize(), 300000);
    EXPECT_TRUE(Bytes(read, read + 300000) == data);
    file.Close();
    EXPECT_EQ(heap.GetLiveCount(), liveBefore);
  }
  EXPECT_EQ(heap.CheckIntegrity(), kOk);
}

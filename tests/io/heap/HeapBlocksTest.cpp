// File buffers and codec output once the game heap is configured. This binary configures the
// heap behind operator new, so it holds these tests alone.
#include <gtest/gtest.h>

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

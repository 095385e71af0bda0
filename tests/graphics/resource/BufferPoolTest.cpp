/*
 * Tests the vertex and index buffer managers against the recording device that DeviceTest
 * supplies. Creating a buffer copies the source bytes into a device buffer, and binds look up the
 * handle before anything is recorded. Failed or over-capacity creations leave neither a slot nor a
 * device object behind. Device loss is played as ForceLost, ReleaseAll, Reset and then
 * RecreateAll, which rebuilds each buffer from the source it kept. The deferred tests switch the
 * singleton create queues to kCreateDeferred and call Drain to make the buffers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/render/DeviceFixture.h"
#include "graphics/resource/IndexBufferManager.h"
#include "graphics/resource/VertexBufferManager.h"

using testing::ElementsAre;

namespace {

class BufferPoolTest : public DeviceTest {
 protected:
  // The create queues are singletons that outlive the fixture, so pending deferred requests and
  // the deferred mode would carry into the next test; both are reset here to immediate creation.
  ~BufferPoolTest() override {
    VertexBufferCreateQueue::Instance().ring.Clear();
    VertexBufferCreateQueue::Instance().ring.mode = kCreateAtOnce;
    IndexBufferCreateQueue::Instance().ring.Clear();
    IndexBufferCreateQueue::Instance().ring.mode = kCreateAtOnce;
  }
  std::string Name(const char* base, uint32_t id) { return base + std::to_string(id); }

  VertexBufferManager vertices;
  IndexBufferManager indices;
  // Three positions of three floats: with a stride of 12 bytes a count of 3 reads exactly these 36
  // bytes.
  const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Four 16-bit indices, 8 bytes, which the reset tests compare byte for byte.
  const uint16_t order[4] = {0, 1, 2, 0};
};

}  // namespace

TEST_F(BufferPoolTest, CreatedBuffersHoldTheSourceBytesAndBindByHandle) {
  // Create takes the vertex count, the source and the stride; 3 vertices x 12 bytes makes a
  // 36-byte buffer.
  const uint32_t vb = vertices.Create(3, triangle, 12);
  ASSERT_NE(vb, kInvalidResourceHandle);
  // The top byte of a handle is the manager's tag, 243 for vertex buffers and 244 for index
  // buffers, so a handle from one manager fails validation in the other.
  EXPECT_EQ(vb >> 24, 243u);
  const platform::ObjectId buffer = vertices.Get(vb)->buffer;
  ASSERT_NE(device.BufferBytes(buffer), nullptr);
  EXPECT_EQ(std::memcmp(device.BufferBytes(buffer)->data(), triangle, sizeof triangle), 0);
  EXPECT_EQ(device.Resource(buffer)->usage, platform::kUsageWriteOnly);

  const uint32_t ib = indices.Create(4, order);
  ASSERT_NE(ib, kInvalidResourceHandle);
  EXPECT_EQ(ib >> 24, 244u);
  EXPECT_EQ(device.Resource(indices.Get(ib)->buffer)->format, platform::kFmtIndex16);

  // BindStream takes the handle first and the core second, while BindIndices takes the core first.
  vertices.BindStream(vb, core);
  indices.BindIndices(core, ib);
  // Handle 0 still records an unbind ("Indices 0"), whereas the stale handle and the foreign
  // handle below record nothing.
  indices.BindIndices(core, 0);
  // Bit 16 is the low bit of the generation byte, so flipping it gives a live slot with a wrong
  // generation.
  vertices.BindStream(vb ^ 0x00010000u, core);  // stale generation: nothing
  indices.BindIndices(core, 0x12345678u);
  EXPECT_THAT(Recorded(),
              ElementsAre("Stream 0 buffer=" + std::to_string(buffer) + " offset=0 stride=12",
                          "Indices " + std::to_string(indices.Get(ib)->buffer), "Indices 0"));
}

TEST_F(BufferPoolTest, FailedCreationsFreeTheirSlot) {
  // A zero count and a null source are both refused before any device call.
  EXPECT_EQ(vertices.Create(0, triangle, 12), kInvalidResourceHandle);
  EXPECT_EQ(vertices.Create(3, nullptr, 12), kInvalidResourceHandle);
  // Each pushed result is returned by the next matching device call, so the first failure happens
  // at creation and the next one at the lock.
  device.createVertexBufferResults.Push(platform::kD3dErrOutOfVideoMemory);
  EXPECT_EQ(vertices.Create(3, triangle, 12), kInvalidResourceHandle);
  device.lockBufferResults.Push(platform::kD3dErrInvalidCall);
  EXPECT_EQ(vertices.Create(3, triangle, 12), kInvalidResourceHandle);
  // The buffer created before the lock failed is released again, and the pool slot is freed too.
  EXPECT_EQ(device.LiveResources(platform::RecordedKind::kVertexBuffer), 0u);  // released again
  EXPECT_EQ(vertices.Pool().Used(), 0u);
  // 0x80000000 vertices x stride 2 is 2^32 bytes, which wraps a 32-bit size to 0; Create refuses
  // it instead of making an empty buffer.
  EXPECT_EQ(vertices.Create(0x80000000u, triangle, 2), kInvalidResourceHandle);  // overflows
}

TEST_F(BufferPoolTest, The1025thVertexBufferFails) {
  std::vector<uint32_t> handles;
  for (uint32_t i = 0; i < VertexBufferManager::kEntries; ++i) {
    handles.push_back(vertices.Create(3, triangle, 12));
    ASSERT_NE(handles.back(), kInvalidResourceHandle);
  }
  // Every one of the kEntries slots is taken, so the next Create fails without touching the
  // device.
  EXPECT_EQ(vertices.Create(3, triangle, 12), kInvalidResourceHandle);
  // Release frees both the slot and the device buffer, which makes room for the Create below.
  vertices.Release(handles[5]);
  EXPECT_FALSE(vertices.IsValid(handles[5]));
  EXPECT_EQ(device.LiveResources(platform::RecordedKind::kVertexBuffer),
            VertexBufferManager::kEntries - 1);
  const uint32_t again = vertices.Create(3, triangle, 12);
  EXPECT_NE(again, kInvalidResourceHandle);
  for (uint32_t handle : handles) vertices.Release(handle);
  vertices.Release(again);
}

// ReleaseAll drops the device buffers but keeps each entry and handle (buffer 0), and RecreateAll
// rebuilds them from the kept source bytes after Reset.
TEST_F(BufferPoolTest, BuffersSurviveADeviceResetWithTheSameBytes) {
  const uint32_t vb = vertices.Create(3, triangle, 12);
  const uint32_t ib = indices.Create(4, order);
  device.ForceLost();
  vertices.ReleaseAll();
  indices.ReleaseAll();
  EXPECT_EQ(vertices.Get(vb)->buffer, 0u);
  ASSERT_EQ(device.Reset(platform::PresentParameters{}), platform::kD3dOk);
  vertices.RecreateAll();
  indices.RecreateAll();
  const platform::ObjectId vbNew = vertices.Get(vb)->buffer;
  const platform::ObjectId ibNew = indices.Get(ib)->buffer;
  ASSERT_NE(vbNew, 0u);
  ASSERT_NE(ibNew, 0u);
  EXPECT_EQ(std::memcmp(device.BufferBytes(vbNew)->data(), triangle, sizeof triangle), 0);
  EXPECT_EQ(std::memcmp(device.BufferBytes(ibNew)->data(), order, sizeof order), 0);
  // A re-creation failure leaves the entry without a buffer but keeps its handle.
  vertices.ReleaseAll();
  // Only the first re-creation is made to fail, so the one remaining entry is left without a
  // buffer.
  device.createVertexBufferResults.Push(platform::kD3dErrOutOfVideoMemory);
  vertices.RecreateAll();
  EXPECT_EQ(vertices.Get(vb)->buffer, 0u);
  EXPECT_TRUE(vertices.IsValid(vb));
}

// Re-creating what is still held first lets the old buffers go, so the device can be reset.
TEST_F(BufferPoolTest, RecreateAllReleasesTheBuffersItStillHolds) {
  const uint32_t vb = vertices.Create(3, triangle, 12);
  const uint32_t ib = indices.Create(4, order);
  const platform::ObjectId vbOld = vertices.Get(vb)->buffer;
  const platform::ObjectId ibOld = indices.Get(ib)->buffer;
  // RecreateAll is called while the buffers are still live, so the old ids must be gone
  // (BufferBytes null) and new buffers hold the same bytes.
  vertices.RecreateAll();
  indices.RecreateAll();
  EXPECT_EQ(device.BufferBytes(vbOld), nullptr);
  EXPECT_EQ(device.BufferBytes(ibOld), nullptr);
  ASSERT_NE(vertices.Get(vb)->buffer, 0u);
  EXPECT_EQ(std::memcmp(device.BufferBytes(vertices.Get(vb)->buffer)->data(), triangle,
                        sizeof triangle),
            0);
  // Nothing may stay held on the device when it is reset, so everything is released before
  // ForceLost and Reset.
  vertices.ReleaseAll();
  indices.ReleaseAll();
  device.ForceLost();
  EXPECT_EQ(device.Reset(platform::PresentParameters{}), platform::kD3dOk);
  vertices.Release(vb);
  indices.Release(ib);
}

TEST_F(BufferPoolTest, DeferredCreationBindsNoBufferUntilTheQueueIsDrained) {
  VertexBufferCreateQueue& queue = VertexBufferCreateQueue::Instance();
  queue.ring.mode = kCreateDeferred;
  // In deferred mode Create only queues the request: even the zero-count one gets a valid handle,
  // and no device buffer exists yet.
  const uint32_t vb = vertices.Create(3, triangle, 12);
  const uint32_t empty = vertices.Create(0, triangle, 12);
  ASSERT_TRUE(vertices.IsValid(vb));
  ASSERT_TRUE(vertices.IsValid(empty));
  EXPECT_EQ(device.LiveResources(platform::RecordedKind::kVertexBuffer), 0u);
  // Before the drain the entry has no buffer, so the bind records buffer 0 with stride 0.
  vertices.BindStream(vb, core);
  EXPECT_THAT(Recorded(), ElementsAre("Stream 0 buffer=0 offset=0 stride=0"));

  EXPECT_NE(queue.Drain(vertices), kOk);  // the empty one fails last
  // A request that fails during the drain frees its handle.
  EXPECT_FALSE(vertices.IsValid(empty));
  ASSERT_NE(vertices.Get(vb)->buffer, 0u);
  vertices.BindStream(vb, core);
  EXPECT_THAT(Recorded(),
              ElementsAre("Stream 0 buffer=" + std::to_string(vertices.Get(vb)->buffer) +
                          " offset=0 stride=12"));
}

TEST_F(BufferPoolTest, ADrainStopsAfterAbout4MiBOfSource) {
  IndexBufferCreateQueue& queue = IndexBufferCreateQueue::Instance();
  queue.ring.mode = kCreateDeferred;
  // 1536 x 1024 / 2 = 786432 16-bit indices, 1.5 MiB per buffer.
  std::vector<uint16_t> big(1536 * 1024 / 2 * 1, 7);  // 1.5 MiB of indices
  for (int i = 0; i < 7; ++i) indices.Create(static_cast<uint32_t>(big.size()), big.data());
  // The first drain makes 1.5, 3 and 4.5 MiB; passing 4 MiB stops it with 4 requests left, the
  // second drain makes three more, and the third makes the last.
  EXPECT_EQ(queue.Drain(indices), kOk);
  EXPECT_EQ(queue.ring.Count(), 4u);  // 3 x 1.5 MiB pass the 4 MiB mark
  EXPECT_EQ(queue.Drain(indices), kOk);
  EXPECT_EQ(queue.ring.Count(), 1u);
  EXPECT_EQ(queue.Drain(indices), kOk);
  EXPECT_EQ(queue.ring.Count(), 0u);
  EXPECT_EQ(device.LiveResources(platform::RecordedKind::kIndexBuffer), 7u);
}

/*
 * Tests the sample grabber callback, which takes decoded pictures and copies them into one of two
 * frame textures on a recording device. BufferCB stores a picture and flips the current index
 * between 0 and 1. UploadCurrent copies the stored picture into the texture of that index, clipped
 * to both the texture and the frame size, and copies nothing if that picture was already uploaded.
 * SetTextures has to come first, because without textures BufferCB refuses the picture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/video/RecordingDevice.h"
#include "scene/movie/SampleGrabberCallback.h"

using namespace platform;

namespace {

// An interface id that the callback does not answer.
constexpr InterfaceId kOtherInterface = {0x56A868B1, 0x0AD4, 0x11CE,
                                         {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

TEST(SampleGrabberCallback, AnswersItsTwoInterfacesAndIsNotCounted) {
  SampleGrabberCallback callback;
  void* object = nullptr;
  EXPECT_EQ(callback.QueryInterface(kIidSampleGrabberCB, &object), kOk);
  EXPECT_EQ(object, static_cast<void*>(&callback));
  object = nullptr;
  EXPECT_EQ(callback.QueryInterface(kIidUnknown, &object), kOk);
  EXPECT_EQ(object, static_cast<void*>(&callback));
  object = nullptr;
  EXPECT_EQ(callback.QueryInterface(kOtherInterface, &object), ResultCode(0x80004002u));
  EXPECT_EQ(object, nullptr);
  // AddRef and Release return fixed values here, 1 and 2, rather than a count.
  EXPECT_EQ(callback.AddRef(), 1u);
  EXPECT_EQ(callback.Release(), 2u);
  // SampleCB returns a failure code, so pictures are taken through BufferCB.
  EXPECT_EQ(callback.SampleCB(0.0, nullptr), ResultCode(0x80004001u));
}

TEST(SampleGrabberCallback, WithoutFramesAPictureIsRefusedAndNothingChanges) {
  SampleGrabberCallback callback;
  const uint8_t picture[16] = {};
  EXPECT_EQ(callback.BufferCB(0.0, picture, 16), ResultCode(0x80004005u));
  EXPECT_EQ(callback.GetCurrentIndex(), 0);
}

class CallbackUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two 4x2 single-level X8R8G8B8 textures at 4 bytes a pixel, so a full frame is 32 bytes.
    ASSERT_EQ(device_.CreateTexture(4, 2, 1, 0, kFmtX8R8G8B8, kPoolManaged, &textures_[0]), kD3dOk);
    ASSERT_EQ(device_.CreateTexture(4, 2, 1, 0, kFmtX8R8G8B8, kPoolManaged, &textures_[1]), kD3dOk);
  }
  // Returns the level 0 bytes of a recorded texture, or an empty vector if the texture or its
  // level is not recorded.
  std::vector<uint8_t> Level(int index) {
    const RecordedTexture* record = device_.FindTexture(textures_[index]);
    const std::vector<uint8_t>* level = record != nullptr ? record->Level(0, 0) : nullptr;
    return level != nullptr ? *level : std::vector<uint8_t>();
  }
  static std::vector<uint8_t> Picture(size_t bytes, uint8_t first) {
    std::vector<uint8_t> p(bytes);
    // Bytes count up from first and wrap at 256, so any misplaced byte shows.
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(first + i);
    return p;
  }

  RecordingDevice device_;
  ObjectId textures_[2] = {};
};

TEST_F(CallbackUploadTest, PicturesAlternateBetweenTheTwoTextures) {
  SampleGrabberCallback callback;
  // The sizes are the texture's 4x2 followed by the frame's 4x2.
  ASSERT_TRUE(callback.SetTextures(textures_[0], textures_[1], 4, 2, 4, 2));
  const std::vector<uint8_t> first = Picture(32, 0), second = Picture(32, 100);
  // The first picture moves the index from 0 to 1 and lands in texture 1; the next one goes to
  // texture 0.
  ASSERT_EQ(callback.BufferCB(0.0, first.data(), 32), kOk);
  EXPECT_EQ(callback.GetCurrentIndex(), 1);
  ASSERT_EQ(callback.UploadCurrent(&device_), kOk);
  EXPECT_EQ(Level(1), first);
  ASSERT_EQ(callback.BufferCB(0.05, second.data(), 32), kOk);
  EXPECT_EQ(callback.GetCurrentIndex(), 0);
  ASSERT_EQ(callback.UploadCurrent(&device_), kOk);
  EXPECT_EQ(Level(0), second);
  // An uploaded frame is not copied again.
  const size_t locks = device_.CountCalls("LockRect");
  EXPECT_EQ(callback.UploadCurrent(&device_), kOk);
  EXPECT_EQ(device_.CountCalls("LockRect"), locks);
}

// A picture longer than the frame is cut to it; the texture gets exactly its rows.
TEST_F(CallbackUploadTest, OversizedPictureIsCutToTheFrame) {
  SampleGrabberCallback callback;
  ASSERT_TRUE(callback.SetTextures(textures_[0], textures_[1], 4, 2, 4, 2));
  const std::vector<uint8_t> big = Picture(4096, 7);
  ASSERT_EQ(callback.BufferCB(0.0, big.data(), 4096), kOk);
  ASSERT_EQ(callback.UploadCurrent(&device_), kOk);
  // Of the 4096 bytes, only the first 32, one 4x2 frame, are kept.
  EXPECT_EQ(Level(1), std::vector<uint8_t>(big.begin(), big.begin() + 32));
}

// A movie picture wider and taller than its texture: only the texture's part is written, row by
// row at the locked pitch.
TEST_F(CallbackUploadTest, FrameLargerThanTheTextureStaysInsideIt) {
  SampleGrabberCallback callback;
  // A 6x3 frame on a 4x2 texture: a frame row is 6·4 = 24 bytes, so texture row 0 takes bytes
  // 0..15, row 1 takes bytes 24..39, and the third frame row is dropped.
  ASSERT_TRUE(callback.SetTextures(textures_[0], textures_[1], 4, 2, 6, 3));
  const std::vector<uint8_t> picture = Picture(6 * 3 * 4, 1);
  ASSERT_EQ(callback.BufferCB(0.0, picture.data(), static_cast<int32_t>(picture.size())), kOk);
  ASSERT_EQ(callback.UploadCurrent(&device_), kOk);
  std::vector<uint8_t> expected(picture.begin(), picture.begin() + 16);
  expected.insert(expected.end(), picture.begin() + 24, picture.begin() + 40);
  EXPECT_EQ(Level(1), expected);
}

TEST_F(CallbackUploadTest, FailedLockKeepsTheFrameForTheNextUpload) {
  SampleGrabberCallback callback;
  ASSERT_TRUE(callback.SetTextures(textures_[0], textures_[1], 4, 2, 4, 2));
  const std::vector<uint8_t> picture = Picture(32, 50);
  ASSERT_EQ(callback.BufferCB(0.0, picture.data(), 32), kOk);
  // The device's next LockRect fails, so the frame stays pending and the following upload writes
  // it.
  device_.lockRectResults.Push(kD3dFail);
  EXPECT_NE(callback.UploadCurrent(&device_), kOk);
  EXPECT_EQ(callback.UploadCurrent(&device_), kOk);
  EXPECT_EQ(Level(1), picture);
}

}  // namespace

// The game's textures and render targets on the OpenGL device: a texture made from a DDS image by
// the texture manager and a render-target texture from the pool, drawn by the 2D primitives.
#include <gtest/gtest.h>

#include "graphics/2d/Draw2D.h"
#include "graphics/resource/RenderTargetPool.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureManager.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tools/datagen/DdsWriter.h"

TEST_F(GlGraphicsTest, APoolTextureIsDrawnTopRowFirstAndMadeAgainAfterAReset) {
  datagen::DdsSpec spec;
  const datagen::Bytes dds = datagen::WriteDds(
      spec, [](uint32_t, uint32_t, uint32_t, uint32_t y) { return y < 2 ? kRed : kBlue; });
  TextureManager& manager = TextureManager::Instance();
  Texture* entry = manager.CreateTexture(dds.data(), static_cast<uint32_t>(dds.size()), 0);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->texture, 0u);
  EXPECT_EQ(entry->formatClass, kTextureClassA8R8G8B8);

  auto draw = [&] {
    ClearTo(kBlack);
    BindTexture(0, entry, core);
    Draw2DTexturedRect(core, Rect2D{0, 0, 64, 64}, TexRect2D{0, 0, 1, 1});
    Play();
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 10, 10), kRed);
    EXPECT_EQ(At(pixels, 10, 50), kBlue);
    EXPECT_EQ(At(pixels, 70, 10), kBlack);
  };
  draw();
  // Default-pool textures go before the reset and come back from their kept source.
  manager.ReleaseAll();
  ASSERT_EQ(device_->Reset(params_), platform::kD3dOk);
  manager.RecreateAll();
  ASSERT_NE(entry->texture, 0u);
  draw();
  manager.FreeTexture(entry);
}

TEST_F(GlGraphicsTest, ARenderTargetIsDrawnIntoThenSampledTopDown) {
  RenderTargetPool& pool = RenderTargetPool::Instance();
  const uint32_t handle = pool.Create(RenderTargetDesc{kTargetColor, kTargetA8R8G8B8, kSizeGiven,
                                                       64, 64});
  ASSERT_NE(handle, kInvalidResourceHandle);
  platform::ObjectId backBuffer = 0;
  ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), platform::kD3dOk);

  // The 2D screen (640 x 480) maps onto the 64 x 64 target: its top quarter is 16 rows.
  pool.Get(handle)->BindAsColorTarget(0, core);
  Writer().Clear(platform::kClearTarget, kBlack);
  Draw2DColorRect(core, Rect2D{0, 0, 640, 120}, CornerColors{kWhite, kWhite, kWhite, kWhite});
  Play();

  Writer().SetRenderTarget(0, backBuffer);
  Writer().Clear(platform::kClearTarget, kBlack);
  pool.BindTexture(0, core, handle);
  Draw2DTexturedRect(core, Rect2D{0, 0, 64, 64}, TexRect2D{0, 0, 1, 1});
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 10, 2), kWhite);
  EXPECT_EQ(At(pixels, 10, 13), kWhite);
  EXPECT_EQ(At(pixels, 10, 20), kBlack);
  EXPECT_EQ(At(pixels, 10, 60), kBlack);

  pool.Destroy(handle);
  device_->ReleaseObject(backBuffer);
}

// Lens flare sprites on the GL device: each element sits on the line from the light's screen
// position through the screen centre, at its place along it.
#include <gtest/gtest.h>

#include "graphics/post/LensFlare.h"
#include "graphics/view/Camera.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"

TEST_F(GlGraphicsTest, LensFlareSpritesSitOnTheLineThroughTheLight) {
  datagen::DdsSpec dds;
  dds.width = 8;
  dds.height = 8;
  datagen::EmbWriter pack;
  pack.Add("glow", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
  const datagen::Bytes image = pack.Build();

  Camera* camera = new Camera;
  ASSERT_NE(camera, nullptr);
  GlobalShaderParams& p = core.shaderParams;
  p.view = camera->view;
  p.projection = camera->projection;
  p.matrixDirty = kDirtyAllMatrices;
  // A light 10 units in front of the eye at device point (0.5, 0.5): pixel (480, 120).
  const float z = 10;
  Vec4 inView{0.5f * z / camera->projection.m[0][0], 0.5f * z / camera->projection.m[1][1], z, 1};
  Mat44 toWorld;
  Mat44Inverse(toWorld, camera->view);
  Vec4 world;
  Vec4Transform(world, inView, toWorld);

  LensFlare flare;
  ASSERT_EQ(flare.SetTextures(image.data(), static_cast<uint32_t>(image.size())), kOk);
  EXPECT_EQ(flare.GetTextureCount(), 1);
  EXPECT_EQ(flare.elements[5].texture, 0);  // the pack holds one texture only
  flare.enabled = 1;
  flare.drawCount = 3;
  flare.lightPosition = world;
  const float places[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    flare.elements[i].position = places[i];
    flare.elements[i].scale = 4;  // 8 x 8 texels: 8 pixels either side at 640 wide
  }
  ClearTo(kBlack);
  flare.Render(core, *camera);
  Play();
  std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_TRUE(Bright(At(pixels, 480, 120))) << std::hex << At(pixels, 480, 120) << Messages();
  EXPECT_TRUE(Bright(At(pixels, 320, 240)));
  EXPECT_TRUE(Bright(At(pixels, 160, 360)));
  EXPECT_EQ(At(pixels, 480, 360), kBlack);
  EXPECT_EQ(At(pixels, 400, 120), kBlack);

  // A light behind the eye draws nothing.
  Vec4 behind{0, 0, -10, 1};
  Vec4Transform(flare.lightPosition, behind, toWorld);
  ClearTo(kBlack);
  flare.Render(core, *camera);
  Play();
  pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 320, 240), kBlack);
  camera->Delete();
}

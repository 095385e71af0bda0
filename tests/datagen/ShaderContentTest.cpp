/*
 * Checks the shader files that the build's generator wrote into the sample tree, and checks that
 * the game loads them. The data root is pointed at that tree and a recording device is placed in
 * the renderer. Then the built-in and game shader sets are loaded: the load must return kOk, show
 * no message box and fill the library with the expected count. Clearing the set must empty the
 * library and leave no live vertex shader on the device.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/render/Renderer.h"
#include "graphics/shader/ShaderSetup.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "platform/system/MessageBox.h"
#include "platform/video/RecordingDevice.h"
#include "tests/io/TempDataRoot.h"
#include "tests/support/BuiltSampleTree.h"
#include "tools/datagen/ShaderContent.h"

TEST(ShaderContent, TheSampleTreeHoldsTheShaderFilesAndTheyLoadWithoutComplaint) {
  // The tree the build wrote with the generator's whole run; the game reads it from there.
  TempDataRoot root;
  const std::filesystem::path tree = BuiltSampleTree();
  // The game resolves its data files against this root, so this line must run before the load
  // calls below.
  platform::Paths().dataRoot = tree.string();
  for (const char* file : {"VsUserShader.emb", "PsUserShader.emb", "VsBgShader.emb",
                           "PsBgShader.emb", "setting_technique.sds"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(tree / "Shader" / file)) << file;
  }
  platform::RecordingDevice device;
  // Shader creation during the load goes to this recording device, which is what lets the
  // live-resource count at the end be checked.
  Renderer::Instance().device = &device;
  platform::MessageBoxCapture boxes;
  LoadBuiltinShaderSet();
  EXPECT_EQ(LoadGameShaderSet(), kOk);
  EXPECT_TRUE(boxes.Boxes().empty());
  // The library count depends on the generator's technique lines, so adding or removing one moves
  // this total with it.
  EXPECT_EQ(ShaderLibrary::Instance().Count(),
            38 + static_cast<int32_t>(datagen::TechniqueLines().size()));
  EXPECT_GE(VertexShaderTable::Instance().FindByName("Sprite_VS"), 15);
  EXPECT_GE(PixelShaderTable::Instance().FindByName("MrtSpriteStrokeT2_PS"), 29);
  ClearShaderSet();
  EXPECT_EQ(ShaderLibrary::Instance().Count(), 0);
  EXPECT_EQ(device.LiveResources(platform::RecordedKind::kVertexShader), 0u);
  // The device lives on this test's stack, so the singleton's pointer is cleared before the device
  // is destroyed.
  Renderer::Instance().device = nullptr;
}

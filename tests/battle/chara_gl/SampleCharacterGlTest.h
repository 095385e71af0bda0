#pragma once
// GL device tests of the sample fighters: the sample roster and the shaders written into a
// scratch data root, the game's shader set and the program materials loaded.
#include <gtest/gtest.h>

#include "graphics/material/MaterialLibrary.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/ShaderContent.h"

class SampleCharacterGlTest : public GlGraphicsTest {
 protected:
  void LoadSampleCharacters() {
    datagen::DataTree tree = root.Tree();
    datagen::BuildShaders(tree);
    datagen::BuildCharacterContent(tree);
    ASSERT_EQ(tree.Failures(), 0);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
    MaterialLibrary::BuildProgramMaterials();
  }

  // A battle set up by a test makes the post-effect targets on this test's device, which goes
  // now: the next test's battle makes them again on its own.
  void TearDown() override {
    PostEffectRenderer::Instance().DeleteTargets();
    GlGraphicsTest::TearDown();
  }

  TempDataRoot root;
};

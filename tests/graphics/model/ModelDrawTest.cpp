// What drawing a model instance records: variants by the pose's mesh words, list and strip
// draws, bone palettes in their registers, two-sided materials and frustum culling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/CommandDecoder.h"
#include "graphics/render/RenderCore.h"
#include "graphics/shader/BuiltinShaders.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "tests/graphics/model/ModelFixture.h"
#include "tools/datagen/EmmWriter.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A chain of n nodes, each one unit along x from its parent.
datagen::SkeletonSpec Chain(int n) {
  // Node 0 gets parent -1 and the identity matrix, and every later node names the node before it
  // as its parent, so the n nodes form one chain from the origin along x.
  datagen::SkeletonSpec spec;
  for (int i = 0; i < n; ++i) {
    spec.nodes.push_back({"N" + std::to_string(i), static_cast<int16_t>(i - 1), 0, 1.0f,
                          i == 0 ? datagen::IdentityMatrix() : datagen::TranslationMatrix(1, 0, 0)});
  }
  return spec;
}

// One skinned part: a triangle per palette slot, drawn as a list or a strip.
datagen::ModelSpec SkinnedModel(int bones, int paletteSize, uint16_t mode,
                                std::vector<uint16_t> indices, const std::string& material = "") {
  datagen::ModelSpec spec;
  spec.skeleton = Chain(bones);
  datagen::PartSpec part;
  part.vertexFlags = 0x201;
  part.stride = 28;
  part.vertexCount = 6;
  part.vertices = datagen::SkinnedVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0},
                                            {2, 1, 0}},
                                           {0, 0, 0, 0, 0, 0});
  part.primitiveMode = mode;
  datagen::SubPartSpec sub;
  sub.indices = std::move(indices);
  // Slot j names node j % bones, so a palette longer than the skeleton wraps; with 30 bones and 30
  // slots the palette is nodes 0 to 29.
  for (int j = 0; j < paletteSize; ++j) sub.palette.push_back(static_cast<int16_t>(j % bones));
  sub.material = material;
  part.subParts.push_back(sub);
  // The model has one mesh with a single variant, numbered 0, that holds this one part.
  spec.meshes.push_back({{datagen::VariantSpec{0, {part}}}});
  return spec;
}

class ModelDrawTest : public ModelTest {
 protected:
  // Shaders, programs and materials are registered before any command is recorded, and the current
  // context's writer is opened so that draws have a list to append to.
  ModelDrawTest() {
    AddBuiltinVertexShaders(VertexShaderTable::Instance());
    AddBuiltinPixelShaders(PixelShaderTable::Instance());
    ShaderLibrary::Instance().AddBuiltinPrograms();
    MaterialLibrary::BuildProgramMaterials();
    EXPECT_EQ(core.CreateCommandBuffers(), kOk);
    EXPECT_EQ(core.GetCurrentContext().Writer().Begin(), kOk);
    core.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
  }
  // The instance is deleted first so that the base fixture's destructor finds the model cache
  // empty; the singleton tables are then cleared so that the next test starts from nothing.
  ~ModelDrawTest() override {
    if (instance != nullptr) instance->Delete();
    MaterialLibrary::DefaultInstance().Release();
    ShaderLibrary::Instance().Clear();
    VertexShaderTable::Instance().Clear();
    PixelShaderTable::Instance().Clear();
    core.ReleaseCommandBuffers();
  }
  // The generated bytes are kept in the fixture because the instance is created from them. EXPECT
  // is used instead of ASSERT because ASSERT macros only work in functions that return void.
  ModelInstance& Load(const datagen::ModelSpec& spec) {
    file = datagen::WriteEmo(spec);
    instance = ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_NE(instance, nullptr);
    return *instance;
  }
  // The cursor is read before the draw, and only the words between it and the new cursor are
  // decoded, so each call returns only the commands of that one draw.
  std::vector<std::string> Drawn() {
    const uint32_t* start = core.GetCurrentContext().List().Cursor();
    instance->Draw(core);
    return DecodeWords(start, core.GetCurrentContext().List().Cursor());
  }
  static std::vector<std::string> Matching(const std::vector<std::string>& words,
                                           const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& w : words) {
      if (w.find(part) != std::string::npos) out.push_back(w);
    }
    return out;
  }

  RenderCore core;
  datagen::Bytes file;
  ModelInstance* instance = nullptr;
};

// The registers a palette upload names: one "=" per register.
size_t RegisterCount(const std::string& word) {
  return static_cast<size_t>(std::count(word.begin(), word.end(), '='));
}

}  // namespace

TEST_F(ModelDrawTest, ListAndStripPrimitiveCounts) {
  // A list with six indices gives 6 / 3 = 2 primitives. The strip loaded below has five indices
  // and gives 5 - 2 = 3 primitives.
  Load(SkinnedModel(2, 1, 0, {0, 1, 2, 1, 3, 2}));
  EXPECT_THAT(Matching(Drawn(), "DrawIndexed"),
              ElementsAre("DrawIndexed 4 prims=2 base=0 vertices=6 start=0"));
  // The pointer is reset before the second Load so that the destructor does not delete the first
  // instance a second time.
  instance->Delete();
  instance = nullptr;
  Load(SkinnedModel(2, 1, 1, {0, 1, 2, 3, 5}));
  EXPECT_THAT(Matching(Drawn(), "DrawIndexed"),
              ElementsAre("DrawIndexed 5 prims=3 base=0 vertices=6 start=0"));
}

TEST_F(ModelDrawTest, AMeshWordOfMinusOneRecordsNothing) {
  Load(SkinnedModel(2, 1, 0, {0, 1, 2}));
  instance->CommitPose();
  // The word is changed after the pose is committed, and a draw from a pose whose first mesh word
  // is -1 records no commands at all.
  instance->CurrentPose().MeshWords()[0] = -1;
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(ModelDrawTest, PalettesFillTheirRegistersAndAreCappedAt24) {
  Load(SkinnedModel(30, 24, 0, {0, 1, 2}));
  std::vector<std::string> uploads = Matching(Drawn(), "VS c104=");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(RegisterCount(uploads[0]), 72u);  // c104-c175
  // With the previous-palette flag set, a second upload of the same size starts at c176, directly
  // after the first palette's last register.
  core.drawParams.flags |= kDrawPreviousPalette;
  const std::vector<std::string> both = Drawn();
  EXPECT_EQ(Matching(both, "VS c104=").size(), 1u);
  ASSERT_EQ(Matching(both, "VS c176=").size(), 1u);
  EXPECT_EQ(RegisterCount(Matching(both, "VS c176=")[0]), 72u);
  instance->Delete();
  instance = nullptr;
  // A 30-slot palette is still cut to 72 registers: 30 x 3 = 90 registers would reach c193.
  Load(SkinnedModel(30, 30, 0, {0, 1, 2}));
  uploads = Matching(Drawn(), "VS c104=");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(RegisterCount(uploads[0]), 72u);  // 30 slots would run into c176
}

TEST_F(ModelDrawTest, PaletteRowsAreTheSkinMatricesOfTheSlotNodes) {
  // Slot 1 maps to node 1, whose three registers start at c104 + 3 = c107. The y offset of 3,
  // written at m[3][1], is expected in the w lane of the second row.
  Load(SkinnedModel(2, 2, 0, {0, 1, 2}));
  // Node 1 moves 3 along y beyond its bind place: its skin matrix is that translation.
  instance->CommitPose();
  // The world matrix is edited between AdvancePose and CommitPose, and the palette is built from
  // the pose committed after the edit.
  instance->AdvancePose(kAdvanceNodeEdit);
  Mat44 world;
  instance->GetNodeWorldMatrix(1, world);
  world.m[3][1] += 3;
  instance->WorldMatrices()[1] = world;
  instance->CommitPose();
  const std::vector<std::string> uploads = Matching(Drawn(), "VS c104=");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_THAT(uploads[0], HasSubstr("c107=(1,0,0,0) c108=(0,1,0,3) c109=(0,0,1,0)"));
}

TEST_F(ModelDrawTest, ATwoSidedMaterialDrawsTwiceFirstClockwise) {
  Load(SkinnedModel(2, 1, 0, {0, 1, 2}, "Cape"));
  const datagen::Bytes emm = datagen::WriteEmm(
      {{"Cape", "White", {datagen::FlagParam("BackFace", 1), datagen::FlagParam("TwoSidedRender", 1)}}});
  MaterialLibrary library;
  ASSERT_EQ(library.Bind(emm.data(), static_cast<uint32_t>(emm.size())), kOk);
  instance->BindMaterials(&library);
  core.drawParams.materialLibrary = &library;
  const std::vector<std::string> words = Drawn();
  std::vector<std::string> sequence;
  for (const std::string& w : words) {
    // rfind with position 0 is a prefix test. substr(0, 11) keeps each cull word whole and cuts
    // every draw down to "DrawIndexed", so the draw counts play no part in the comparison.
    if (w.rfind("RS 22=", 0) == 0 || w.rfind("DrawIndexed", 0) == 0) sequence.push_back(w.substr(0, 11));
  }
  // Set-up leaves the cull mode of a two-sided material; the restore puts the saved one back.
  EXPECT_THAT(sequence,
              ElementsAre("RS 22=2", "DrawIndexed", "RS 22=3", "DrawIndexed", "RS 22=3"));
  // The library is a local variable, so the core's pointer to it is cleared before the library
  // goes out of scope.
  core.drawParams.materialLibrary = nullptr;
}

TEST_F(ModelDrawTest, FrustumCullingDropsAModelBehindTheView) {
  Load(SkinnedModel(2, 1, 0, {0, 1, 2}));
  // Both entries of the pose pair point at the current pose. Render returns 0 with the root at z =
  // -10 and 1 after the root moves to z = +10.
  core.drawParams.flags |= kDrawCullFrustum;
  instance->Root().m[3][2] = -10;
  instance->CommitPose();
  const PosePair poses{&instance->CurrentPose(), &instance->CurrentPose()};
  EXPECT_EQ(instance->Render(core, poses), 0);
  instance->Root().m[3][2] = 10;
  EXPECT_EQ(instance->Render(core, poses), 1);
}

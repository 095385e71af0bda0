/*
 * Tests how the shader library loads vertex and pixel shader tables, program descriptor lines,
 * shader packs and technique files, using a fixture device whose calls are recorded. The fixture
 * puts the builtin shaders into the two table singletons before each test and clears the library
 * and both tables afterwards. Every test therefore starts with 15 vertex shaders, 29 pixel shaders
 * and no programs. A descriptor line gives a program name, a vertex shader and a pixel shader,
 * then tagged sections whose parameter names set bits in six mask words. A parse failure raises
 * one message box, and the capture records it. Packs and technique images are built with the
 * datagen writers, and some are then corrupted on purpose to check that they are refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/render/DeviceFixture.h"
#include "graphics/shader/BuiltinShaders.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderParamNames.h"
#include "graphics/shader/ShaderTable.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/system/MessageBox.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/ShaderPackWriter.h"

using testing::ElementsAre;

namespace {

class ShaderLibraryTest : public DeviceTest {
 protected:
  // Filling the singleton tables here lets every test look up builtin shaders by name without
  // setting them up itself.
  ShaderLibraryTest() {
    AddBuiltinVertexShaders(VertexShaderTable::Instance());
    AddBuiltinPixelShaders(PixelShaderTable::Instance());
  }
  // The library and tables are process-wide singletons. Clearing all three stops programs and
  // shaders from one test shifting the indices and counts the next test asserts.
  ~ShaderLibraryTest() override {
    ShaderLibrary::Instance().Clear();
    VertexShaderTable::Instance().Clear();
    PixelShaderTable::Instance().Clear();
  }
  static ShaderLibrary& Library() { return ShaderLibrary::Instance(); }

  // Catches every message box raised during the test so parse errors can be checked instead of
  // shown.
  platform::MessageBoxCapture boxes;
};

// Builds a small shader blob for the given stage. Pack tests register it, and a blob of the other
// stage is refused.
std::vector<uint8_t> Blob(platform::ShaderStage stage) {
  return platform::BuildShaderBlob(stage, 3, "void main() {}\n");
}

}  // namespace

// The builtin programs resolve their shader names against the tables filled by the fixture, so the
// tables must be loaded before AddBuiltinPrograms.
TEST_F(ShaderLibraryTest, BuiltInShadersAndProgramsLoadInTableOrder) {
  ASSERT_EQ(VertexShaderTable::Instance().Count(), 15);
  ASSERT_EQ(PixelShaderTable::Instance().Count(), 29);
  EXPECT_EQ(VertexShaderTable::Instance().FindByName("Decal_VS"), 11);
  EXPECT_EQ(PixelShaderTable::Instance().FindByName("SamplerBlue3_PS"), 26);
  Library().AddBuiltinPrograms();
  ASSERT_EQ(Library().Count(), 38);
  EXPECT_TRUE(boxes.Boxes().empty());
  // Each program's index equals its slot, and both of its shaders resolved, so none of the 38
  // builtins names a missing shader.
  for (int32_t i = 0; i < 38; ++i) {
    const ShaderProgram* program = Library().At(i);
    EXPECT_EQ(program->index, i);
    EXPECT_NE(program->vertexShader, nullptr) << program->name;
    EXPECT_NE(program->pixelShader, nullptr) << program->name;
  }
  // FindProgram ignores case ("sampler0", "DECALCOLOR") but needs the whole name: the prefix
  // "DecalColo" finds nothing and gives -1.
  EXPECT_EQ(Library().FindProgram("VertexColor"), 10);
  EXPECT_EQ(Library().FindProgram("sampler0"), 15);
  EXPECT_EQ(Library().FindProgram("DECALCOLOR"), 35);
  EXPECT_EQ(Library().FindProgram("DecalColo"), -1);
  const ShaderProgram* defaultProgram = Library().At(Library().defaultProgram);
  EXPECT_STREQ(defaultProgram->name, "VdotN_W");
  // The default program's matrix mask has bits 6 and 0, the same bits a descriptor sets with
  // "/MtxP WV" and "/MtxP WVP".
  EXPECT_EQ(defaultProgram->masks[kMaskMatrix], 1u << 6 | 1u << 0);
  EXPECT_EQ(defaultProgram->masks[kMaskGlobal], 1u << 14 | 1u << 5 | 1u << 3);
  // Program 36 sets no parameter bits in any of its six mask words.
  const ShaderProgram* screen = Library().At(36);
  for (uint32_t mask : screen->masks) EXPECT_EQ(mask, 0u);
}

// The expected masks follow the lookup tables. "/MtxP WVP W" sets bits 0 and 7 (0x81). ProjScale
// is global bit 5. Brush_VS sets bit 31 of word 2 because FindVsMaterialParam gives it 31.
// Brush_PS sets bit 30 of word 4 for the same reason. A token starting with '/' that is not a
// known tag keeps the current section, yet the token straight after a known tag is always read as
// a name. So "/MtxP /GblP" fails on "/GblP". A tag with nothing after it fails with the token
// shown as "(null)".
TEST_F(ShaderLibraryTest, DescriptorLinesWithEverySectionAndTheirEdgeCases) {
  struct Case {
    const char* what;
    const char* line;
    Result result;
    std::vector<uint32_t> masks;  // the six words on success
    const char* failingToken;     // the token the box names on 0x80000002
  };
  const std::vector<uint32_t> none(6, 0);
  const Case cases[] = {
      {"every section", "P\tDecal_VS\tSampler0_PS\t/MtxP WVP W\t/GblP ProjScale\t/VsP Brush_VS\t/PsP Brush_PS",
       kOk, {0x81, 1u << 5, 1u << 31, 0, 1u << 30, 0}, nullptr},
      {"two GblP sections add up", "P Decal_VS Sampler0_PS /GblP ProjScale /MtxP WVP /GblP EyePos_VS",
       kOk, {1, 1u << 5 | 1u << 14, 0, 0, 0, 0}, nullptr},
      {"names without regard to case, tags with", "P V S /gblP x /GblP projscale /mtxp skinningenable",
       kOk, {0, 1u << 5 | 1u << 3, 0, 0, 0, 0}, nullptr},
      {"a tag differing from VsP in case names no section", "P V S /vsP MatDif0_VS", kOk, none,
       nullptr},
      {"VsP matches only whole", "P V S /VsPx MatDif0_VS", kOk, none, nullptr},
      {"MtxP matches with more letters", "P V S /MtxPx WV", kOk, {1u << 6, 0, 0, 0, 0, 0}, nullptr},
      {"an unknown tag keeps the section", "P V S /MtxP WVP /Foo W", kOk, {0x81, 0, 0, 0, 0, 0},
       nullptr},
      {"tokens before the first tag are ignored", "P V S junk more\t/GblP SkinningEnable", kOk,
       {0, 1u << 3, 0, 0, 0, 0}, nullptr},
      {"line feeds and carriage returns separate", "P\r\nV\nS\r\n/MtxP\nWVP\r\n", kOk,
       {1, 0, 0, 0, 0, 0}, nullptr},
      {"unknown parameter", "P V S /GblP ProjScale Nope", kErrBadData, none, "Nope"},
      {"a tag after a tag is a name", "P V S /MtxP /GblP WVP", kErrBadData, none, "/GblP"},
      {"a tag ends the line", "P V S /MtxP WVP /GblP", kErrBadData, none, "(null)"},
      {"a VsP name is not a PsP name", "P V S /PsP VsFlag", kErrBadData, none, "VsFlag"},
      {"two tokens", "P V", kErrInvalid, none, nullptr},
      {"blank line", " \t ", kErrInvalid, none, nullptr},
  };
  // A fresh capture for each case makes the box count reflect only that line's parse.
  for (const Case& c : cases) {
    platform::MessageBoxCapture capture;
    ProgramDescriptor out{};
    const Result result = ParseProgramDescriptor(c.line, VertexShaderTable::Instance(),
                                                 PixelShaderTable::Instance(), &out);
    EXPECT_EQ(result, c.result) << c.what;
    // The masks are checked only on success, because on failure `out` may hold partly parsed bits.
    if (result == kOk) {
      EXPECT_EQ(std::vector<uint32_t>(out.masks, out.masks + 6), c.masks) << c.what;
    }
    if (c.failingToken != nullptr) {
      ASSERT_EQ(capture.Boxes().size(), 1u) << c.what;
      EXPECT_EQ(capture.Boxes()[0].title, "Analyse Error");
      // The box text holds the whole descriptor line and the failing token, each on its own line,
      // between fixed fragments.
      EXPECT_EQ(capture.Boxes()[0].text, std::string("文字列\n") + c.line + "\nの\n" +
                                             c.failingToken + "\nを解析中にエラーが発生しました.")
          << c.what;
    } else {
      // Lines rejected with kErrInvalid (too few tokens, blank) show no box. Only a bad parameter
      // or section token does.
      EXPECT_TRUE(capture.Boxes().empty()) << c.what;
    }
  }
  // A null line is refused as kErrInvalid, the same as a blank one.
  ProgramDescriptor out{};
  EXPECT_EQ(ParseProgramDescriptor(nullptr, VertexShaderTable::Instance(),
                                   PixelShaderTable::Instance(), &out),
            kErrInvalid);
}

TEST_F(ShaderLibraryTest, ShaderNamesResolveWhenAProgramIsAdded) {
  // AddProgram succeeds even when a shader name is unknown. The unresolved side keeps index -1 and
  // a null shader pointer.
  ASSERT_EQ(Library().AddProgram("Mine Decal_VS Missing_PS"), kOk);
  const ShaderProgram* mine = Library().At(0);
  EXPECT_EQ(mine->vertexShaderIndex, 11);
  EXPECT_EQ(mine->pixelShaderIndex, -1);
  EXPECT_EQ(mine->pixelShader, nullptr);
  ASSERT_EQ(Library().AddProgram("Lower decal_VS Sampler0_PS"), kOk);  // shader names keep case
  EXPECT_EQ(Library().At(1)->vertexShaderIndex, -1);

  // A 40-character name is stored cut to kProgramNameLength (32), and FindProgram matches it by
  // those 32 characters.
  const std::string longName(40, 'N');
  ASSERT_EQ(Library().AddProgram((longName + " Decal_VS Sampler0_PS").c_str()), kOk);
  // Exactly kProgramNameLength bytes are read from the name field, so this relies on the stored
  // name filling the field.
  EXPECT_EQ(std::string(Library().At(2)->name, kProgramNameLength), longName.substr(0, 32));
  EXPECT_EQ(Library().FindProgram(longName.substr(0, 32).c_str()), 2);

  // With no pixel shader resolved, Bind still sets the vertex shader and sets the pixel shader to
  // 0.
  mine->Bind(core);
  EXPECT_THAT(Recorded(), ElementsAre("VShader " + std::to_string(mine->vertexShader->shader),
                                      "PShader 0"));
  // A descriptor that fails to parse adds nothing, so the count stays at the three programs added
  // before.
  EXPECT_EQ(Library().AddProgram("Bad V S /MtxP Nothing"), kErrBadData);
  EXPECT_EQ(Library().Count(), 3);
}

// A duplicate name is not refused. Index 38 holds the new program, but FindProgram returns the
// first match, the builtin at 15.
TEST_F(ShaderLibraryTest, AProgramNamedLikeABuiltInIsAddedButShadowed) {
  Library().AddBuiltinPrograms();
  ASSERT_EQ(Library().AddProgram("sampler0 Decal_VS Red_PS"), kOk);
  EXPECT_EQ(Library().Count(), 39);
  EXPECT_EQ(Library().FindProgram("Sampler0"), 15);
}

// LoadPack registers entries in order and stops at the first one that fails. The two entries
// before "Broken_VS" remain, and "After_VS" is never reached. A name loses its ".vso" ending and
// is cut to 32 characters.
TEST_F(ShaderLibraryTest, PacksRegisterShadersUnderTheirCutNames) {
  const std::vector<uint8_t> blob = Blob(platform::ShaderStage::kVertex);
  datagen::EmbWriter pack;
  pack.Add("Extra_VS.vso", blob);
  pack.Add(std::string(40, 'L') + ".vso", blob);
  pack.Add("Broken_VS", {1, 2, 3});
  pack.Add("After_VS", blob);
  const datagen::Bytes image = pack.Build();
  ShaderTable& table = VertexShaderTable::Instance();
  EXPECT_EQ(table.LoadPack(image.data(), static_cast<uint32_t>(image.size())), kErrFailure);
  ASSERT_EQ(table.Count(), 17);  // the two before the broken entry
  EXPECT_EQ(table.FindByName("Extra_VS"), 15);
  EXPECT_EQ(table.FindByName(std::string(32, 'L').c_str()), 16);
  EXPECT_EQ(table.FindByName(std::string(40, 'L').c_str()), 16);  // compared over 32
  EXPECT_EQ(table.FindByName("After_VS"), -1);

  // A pixel shader blob is refused by the vertex table.
  datagen::EmbWriter wrongStage;
  // A single pixel-stage blob makes the whole pack fail on the vertex table.
  wrongStage.Add("P", Blob(platform::ShaderStage::kPixel));
  const datagen::Bytes wrong = wrongStage.Build();
  EXPECT_EQ(table.LoadPack(wrong.data(), static_cast<uint32_t>(wrong.size())), kErrFailure);

  // Changing the first byte of a valid pack makes LoadPack refuse it with kErrFailure.
  datagen::Bytes bad = image;
  bad[0] = 'X';
  EXPECT_EQ(table.LoadPack(bad.data(), static_cast<uint32_t>(bad.size())), kErrFailure);
  datagen::EmbWriter unnamed;
  // A pack whose entry has no name is refused as kErrBadData rather than kErrFailure.
  unnamed.Add(blob);
  const datagen::Bytes noNames = unnamed.Build();
  EXPECT_EQ(table.LoadPack(noNames.data(), static_cast<uint32_t>(noNames.size())), kErrBadData);
  // None of the three refused packs changed the table.
  EXPECT_EQ(table.Count(), 17);

  // Clear also releases the device shaders, so no vertex shader resource stays alive.
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(device.LiveResources(platform::RecordedKind::kVertexShader), 0u);
}

// Lines load one at a time into the library, and the first failure stops loading and returns its
// error. The program from the earlier line stays, and later lines are never read.
TEST_F(ShaderLibraryTest, TechniqueFileStopsAtTheFirstFailingLine) {
  const std::string bad = "Second Decal_VS Sampler0_PS /GblP ProjScale NoSuchGlobal";
  const datagen::Bytes sds = datagen::BuildTechniqueFile(
      {"First Decal_VS Sampler0_PS /GblP ProjScale", bad, "Third Decal_VS Sampler0_PS"});
  EXPECT_EQ(Library().LoadTechniqueFile(sds.data(), static_cast<uint32_t>(sds.size())),
            kErrBadData);
  EXPECT_EQ(Library().Count(), 1);
  EXPECT_EQ(Library().FindProgram("Third"), -1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // The box quotes the failing line and then its failing token, the same layout
  // ParseProgramDescriptor uses.
  EXPECT_NE(boxes.Boxes()[0].text.find(bad + "\nの\nNoSuchGlobal\n"), std::string::npos);

  // Lines are cut to 511 characters: a failing token beyond them is never read.
  const std::string longLine = "Long Decal_VS Sampler0_PS" + std::string(500, ' ') + "/GblP X";
  const datagen::Bytes cut = datagen::BuildTechniqueFile({longLine});
  EXPECT_EQ(Library().LoadTechniqueFile(cut.data(), static_cast<uint32_t>(cut.size())), kOk);
  // "Long" lands at index 1, after "First", which stayed from the failed load above.
  EXPECT_EQ(Library().FindProgram("Long"), 1);

  // Tables and lines outside the image.
  datagen::Bytes broken = sds;
  // Each corrupted copy below changes one or two bytes of a valid image and must be refused as
  // kErrBadData.
  broken[16] = 0xF0;
  EXPECT_EQ(Library().LoadTechniqueFile(broken.data(), static_cast<uint32_t>(broken.size())),
            kErrBadData);
  broken = sds;
  broken[12] = 0xFF;
  EXPECT_EQ(Library().LoadTechniqueFile(broken.data(), static_cast<uint32_t>(broken.size())),
            kErrBadData);
  broken = sds;
  broken[20] = 0xFF;
  broken[21] = 0xFF;
  EXPECT_EQ(Library().LoadTechniqueFile(broken.data(), static_cast<uint32_t>(broken.size())),
            kErrBadData);
  // An image cut to 19 bytes is refused before any line is read.
  EXPECT_EQ(Library().LoadTechniqueFile(sds.data(), 19), kErrBadData);
  // Only "First" and "Long" were added, so none of the refused images added a program.
  EXPECT_EQ(Library().Count(), 2);
}

// Each lookup returns the parameter's index in its table, which is also the bit a descriptor sets
// for that name. A null name gives -1.
TEST(ShaderParamNames, TablesAndLookups) {
  EXPECT_EQ(FindMatrixParam("wlpb_sm"), 9);
  EXPECT_EQ(FindGlobalParam("UserFlag3_VS"), 21);
  EXPECT_EQ(FindVsMaterialParam("VsFlag"), 25);
  EXPECT_EQ(FindVsMaterialParam("Brush_VS"), 31);
  EXPECT_EQ(FindPsMaterialParam("Reflection_PS"), 25);
  EXPECT_EQ(FindPsMaterialParam("Brush_PS"), 30);
  EXPECT_EQ(FindPsMaterialParam("VsFlag"), -1);
  EXPECT_EQ(FindMatrixParam(nullptr), -1);
  // The "_PS" table is the "_VS" one without VsFlag.
  for (int32_t i = 0; i < kPsMaterialParamCount; ++i) {
    // Pixel index i maps to vertex index i below 25 and to i + 1 from 25 on, skipping VsFlag at
    // vertex index 25.
    std::string vs = VsMaterialParams()[i < 25 ? i : i + 1].name;
    vs.replace(vs.size() - 3, 3, "_PS");
    EXPECT_EQ(vs, PsMaterialParams()[i].name);
  }
}

// CreateBuiltin makes one device declaration per builtin entry, and each stride is the sum of its
// elements' sizes.
TEST_F(ShaderLibraryTest, VertexDeclarationsFollowTheTable) {
  VertexDeclarationTable table;
  table.CreateBuiltin();
  ASSERT_EQ(table.Count(), 28);
  const uint32_t strides[28] = {12, 16, 20, 24, 24, 28, 28, 32, 24, 28, 32, 36, 40, 44,
                                44, 48, 52, 56, 28, 40, 32, 48, 52, 56, 60, 64, 68, 72};
  for (int32_t i = 0; i < 28; ++i) {
    EXPECT_EQ(BuiltinVertexDeclaration(i).stride, strides[i]) << i;
    EXPECT_EQ(table.At(i)->index, i);
  }
  // #5: position 0, texcoord0 12, colour 20, colour1 24.
  const auto& elements = device.Resource(table.At(5)->declaration)->elements;
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(elements[2].offset, 20);
  EXPECT_EQ(elements[3].usage, platform::kDeclUsageColor);
  EXPECT_EQ(elements[3].usageIndex, 1);
  // #27 ends with UBYTE4 blend indices at 56 and three blend weights at 60.
  const auto& skinned = device.Resource(table.At(27)->declaration)->elements;
  EXPECT_EQ(skinned[6].type, platform::kDeclTypeUbyte4);
  EXPECT_EQ(skinned[6].offset, 56);
  EXPECT_EQ(skinned[7].usage, platform::kDeclUsageBlendWeight);
  EXPECT_EQ(table.At(4)->flags, 0x045u);

  // Bind records a declaration only for an index inside the table. Indices 28 and -1 are ignored
  // without a call.
  table.Bind(1, core);
  table.Bind(28, core);
  table.Bind(-1, core);
  EXPECT_THAT(Recorded(), ElementsAre("Decl " + std::to_string(table.At(1)->declaration)));

  table.CreateBuiltin();  // appends a second set
  EXPECT_EQ(table.Count(), 56);
  // Indices restart for each set: entry 30 is the third entry of the second set, so its index is
  // 2.
  EXPECT_EQ(table.At(30)->index, 2);
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(device.LiveResources(platform::RecordedKind::kDeclaration), 0u);

  // The sixth creation fails, so CreateBuiltin stops there and keeps the five declarations made
  // before it.
  device.createVertexDeclarationResults.Push({platform::kD3dOk, platform::kD3dOk, platform::kD3dOk,
                                              platform::kD3dOk, platform::kD3dOk,
                                              platform::kD3dFail});
  table.CreateBuiltin();
  EXPECT_EQ(table.Count(), 5);
  table.Clear();
}

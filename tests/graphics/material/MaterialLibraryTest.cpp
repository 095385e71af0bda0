/*
 * Binds material sets from EMM bytes into MaterialLibrary instances and checks what each record
 * becomes: program name, render flags, parameter values and material index. One set is built byte
 * by byte and the rest come from the datagen writer. Parameter values are read back through a
 * material's binders with Param. Other tests cover the White fallback for an unknown program, the
 * header and bounds checks, the default library made from the loaded programs, and MaterialPool
 * handles.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/material/MaterialFormat.h"
#include "graphics/material/MaterialParams.h"
#include "graphics/material/MaterialPool.h"
#include "tests/graphics/material/MaterialFixture.h"
#include "tools/datagen/EmmWriter.h"

using datagen::FlagParam;
using datagen::FloatParam;
using datagen::MaterialParamSpec;
using datagen::MaterialSpec;
using datagen::WriteEmm;

namespace {

// A two-record set written byte by byte: "Skin" on SimpleDif with AlphaTest 0x80 and MatDifR
// 50 (an integer), "skin" on White with BackFace.
std::vector<uint8_t> HandMadeEmm() {
  // Values go out little-endian: u16 pushes the low byte first and u32 the low half first, so
  // u16(0xFFFE) writes FE then FF.
  std::vector<uint8_t> b;
  auto u16 = [&](uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  auto text = [&](const char* s, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(i < std::strlen(s) ? s[i] : 0);
  };
  text("#EMM", 4);
  // Bytes 6 and 7 hold the header size 12, the value the header test replaces with 16.
  u16(0xFFFE); u16(12); u16(0); u16(0);
  u16(2); u16(0);           // table at 12: two records
  // The table takes 12 bytes (count, pad, two offsets), so record 0 starts 12 bytes after it. A
  // record header is 68 bytes (two 32-byte names, two 16-bit words) and each parameter is 40 (a
  // 32-byte name, two words, a 4-byte value), so record 1 starts at 12 + 68 + 2 × 40 = 160.
  u32(12); u32(12 + 68 + 80);  // offsets from the table
  text("Skin", 32); text("SimpleDif", 32); u16(2); u16(0);
  text("AlphaTest", 32); u16(1); u16(1); u32(0x80);
  text("MatDifR", 32); u16(1); u16(0); u32(50);
  text("skin", 32); text("White", 32); u16(1); u16(0);
  text("BackFace", 32); u16(1); u16(1); u32(1);
  return b;
}

// The value starts at -1, so if GetParameter writes nothing the caller sees -1 rather than a
// leftover value.
float Param(const Material& m, int32_t id) {
  float value = -1;
  m.binders.GetParameter(1, id, &value);
  return value;
}

}  // namespace

// Both records bind even though "Skin" and "skin" differ only in case, and the library is
// registered in MaterialLibraryPool under its handle.
TEST_F(MaterialTest, HandMadeSetBindsEveryRecordAndFindsNamesWithoutCase) {
  AddProgram("Lit", "/MtxP WVP\t/PsP MatDif0_PS");
  const std::vector<uint8_t> emm = HandMadeEmm();
  MaterialLibrary library;
  ASSERT_EQ(library.Bind(emm.data(), static_cast<uint32_t>(emm.size())), kOk);
  ASSERT_EQ(library.Count(), 2);
  EXPECT_NE(library.Handle(), 0xFFFFFFFFu);
  EXPECT_EQ(MaterialLibraryPool::Find(library.Handle()), &library);
  EXPECT_EQ(library.FindMaterial("SKIN"), 0);  // two sets of that name: the first
  EXPECT_EQ(library.FindMaterial("nothing"), -1);
  const Material* skin = library.MaterialAt(0);
  EXPECT_STREQ(skin->programName, "SimpleDif");
  EXPECT_EQ(skin->renderFlags.flags, kFlagAlphaTest);
  // AlphaTest's value 0x80 becomes the alpha reference, and the same record sets the flag bit.
  EXPECT_EQ(skin->renderFlags.alphaRef, 0x80);
  EXPECT_EQ(library.MaterialAt(1)->renderFlags.flags, kFlagBackFace);
  EXPECT_EQ(library.MaterialAt(1)->materialIndex, 1);
  library.Release();
  EXPECT_EQ(library.Count(), 0);
}

// Each case is written as a one-record set on White and bound alone, so every case starts from
// cleared flags. Names match without case ("alphablend"), and a later record overrides an earlier
// one of the same name, so BackFace 1 then 0 leaves no bit. An unknown name changes nothing, and
// AlphaBlendType 0x102 gives the blend type 2.
TEST_F(MaterialTest, RenderFlagRecordsFollowTheTable) {
  struct Case {
    std::vector<MaterialParamSpec> params;
    uint16_t flags;
    uint8_t alphaRef, blendType, filterMask;
    int32_t channel;
  };
  // The six names of the fifth case expect six bits, 0x1F80 being bits 7 through 12, and
  // AnimationChannel keeps its whole value 0x20001.
  const Case cases[] = {
      {{FlagParam("AlphaTest", 0)}, kFlagAlphaTest, 0, 0, 0, 0},
      {{FlagParam("alphablend", 1), FlagParam("AlphaBlendType", 0x102)}, kFlagAlphaBlend, 0, 2, 0,
       0},
      {{FlagParam("BackFace", 1), FlagParam("BackFace", 0)}, 0, 0, 0, 0, 0},
      {{FlagParam("TwoSidedRender", 1), FlagParam("ZWriteMask", 1), FlagParam("Glare", 1)},
       kFlagTwoSided | kFlagZWriteMask | kFlagGlare, 0, 0, 0, 0},
      {{FlagParam("NoEdge", 1), FlagParam("Shimmer", 1), FlagParam("Blur", 1),
        FlagParam("LowRez", 1), FlagParam("LowRezSmoke", 1), FlagParam("AlphaSortMask", 1)},
       0x1F80, 0, 0, 0, 0},
      {{FlagParam("TextureFilter2", 3), FlagParam("TextureFilter0", 0)}, 0, 0, 0, 5, 0},
      {{FlagParam("AnimationChannel", 0x20001)}, 0, 0, 0, 0, 0x20001},
      {{FlagParam("NoSuchFlag", 1)}, 0, 0, 0, 0, 0},
      // A float 0.5 is non-zero in its stored bytes.
      {{MaterialParamSpec{"BackFace", true, false, 0.5f}}, kFlagBackFace, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> emm = WriteEmm({MaterialSpec{"m", "White", c.params}});
    MaterialLibrary library;
    ASSERT_EQ(library.Bind(emm.data(), static_cast<uint32_t>(emm.size())), kOk);
    const MaterialRenderFlags& f = library.MaterialAt(0)->renderFlags;
    EXPECT_EQ(f.flags, c.flags) << c.params[0].name;
    EXPECT_EQ(f.alphaRef, c.alphaRef) << c.params[0].name;
    EXPECT_EQ(f.blendType, c.blendType) << c.params[0].name;
    EXPECT_EQ(f.filterMask, c.filterMask) << c.params[0].name;
    EXPECT_EQ(f.animationChannel, c.channel) << c.params[0].name;
  }
}

// A record naming a missing program makes Bind return kErrInvalid, yet every record is still
// bound: "a" keeps its parameter and "b" becomes a new material on White.
TEST_F(MaterialTest, UnknownProgramFallsBackToAFreshWhiteMaterial) {
  AddProgram("Lit", "/MtxP WVP\t/PsP MatDif0_PS");
  const std::vector<uint8_t> emm =
      WriteEmm({MaterialSpec{"a", "Lit", {FloatParam("MatDifR", 0.25f)}},
                MaterialSpec{"b", "Missing", {FlagParam("AlphaBlend", 1), FloatParam("MatDifR", 0.25f)}}});
  MaterialLibrary library;
  EXPECT_EQ(library.Bind(emm.data(), static_cast<uint32_t>(emm.size())), kErrInvalid);
  ASSERT_EQ(library.Count(), 2);
  EXPECT_FLOAT_EQ(Param(*library.MaterialAt(0), kParamMatDifR), 0.25f);
  const Material* fallback = library.MaterialAt(1);
  // The fallback keeps the record's name but none of its records: the AlphaBlend flag is absent,
  // and materialIndex is 0 rather than its position 1.
  EXPECT_STREQ(fallback->programName, "White");
  EXPECT_STREQ(fallback->name, "b");
  EXPECT_EQ(fallback->renderFlags.flags, 0);
  EXPECT_EQ(fallback->materialIndex, 0);
}

// Only names the program's binders know reach them: NotAParam is dropped, id 0 takes the float
// 0.5, id 1 keeps its default 1.0, and the integer record at id 2 arrives as 20.0.
TEST_F(MaterialTest, ParameterRecordsReachOnlyKnownNamesAndTypes) {
  AddProgram("Lit", "/PsP MatDif0_PS");
  MaterialParamSpec wrongType = FloatParam("MatDifG", 0.5f);
  const std::vector<uint8_t> emm = WriteEmm({MaterialSpec{
      "a", "Lit",
      {FloatParam("NotAParam", 0.5f), FloatParam("MatDifR", 0.5f),
       MaterialParamSpec{"MatDifB", false, true, 20}}}});
  std::vector<uint8_t> bytes = emm;
  MaterialLibrary library;
  ASSERT_EQ(library.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())), kOk);
  const Material& m = *library.MaterialAt(0);
  EXPECT_FLOAT_EQ(Param(m, 0), 0.5f);
  EXPECT_FLOAT_EQ(Param(m, 1), 1.0f);
  EXPECT_FLOAT_EQ(Param(m, 2), 20.0f);  // integers are not scaled
  // A value type 2 record changes nothing.
  MaterialParamRecord record = {};
  std::strcpy(record.name, "MatDifG");
  record.valueType = 2;
  const float half = 0.5f;
  std::memcpy(record.value, &half, 4);
  // A fresh material bound to Lit means the only possible change to id 1 comes from ApplyRecord,
  // called without the file parser.
  Material copy;
  ASSERT_EQ(copy.BindProgram("c", "Lit", 0), kOk);
  Material::ApplyRecord(copy.binders, record, copy.renderFlags);
  EXPECT_FLOAT_EQ(Param(copy, 1), 1.0f);
}

// An empty set is valid and still gets a handle. A header size of 16 with version 1 gives
// kErrFailure. A set one byte short gives kErrBadData and keeps no materials. So does one whose
// first record offset, at byte 16 just after the table count, has its low byte raised to 0xF0,
// past the end.
TEST_F(MaterialTest, HeadersAndBoundsAreChecked) {
  std::vector<uint8_t> empty = WriteEmm({});
  MaterialLibrary library;
  EXPECT_EQ(library.Bind(empty.data(), static_cast<uint32_t>(empty.size())), kOk);
  EXPECT_EQ(library.Count(), 0);
  EXPECT_NE(library.Handle(), 0xFFFFFFFFu);

  std::vector<uint8_t> longHeader = WriteEmm({});
  longHeader[6] = 16;  // another header size with a non-zero version
  longHeader[8] = 1;
  MaterialLibrary unsupported;
  EXPECT_EQ(unsupported.Bind(longHeader.data(), static_cast<uint32_t>(longHeader.size())),
            kErrFailure);
  EXPECT_EQ(unsupported.Count(), 0);

  std::vector<uint8_t> truncated = WriteEmm({MaterialSpec{"a", "White", {FlagParam("Glare", 1)}}});
  truncated.resize(truncated.size() - 1);
  MaterialLibrary cut;
  EXPECT_EQ(cut.Bind(truncated.data(), static_cast<uint32_t>(truncated.size())), kErrBadData);
  EXPECT_EQ(cut.Count(), 0);

  std::vector<uint8_t> farOffset = WriteEmm({MaterialSpec{"a", "White", {}}});
  farOffset[16] = 0xF0;
  MaterialLibrary outside;
  EXPECT_EQ(outside.Bind(farOffset.data(), static_cast<uint32_t>(farOffset.size())), kErrBadData);
}

// Material 3 is bound to the program of the same name, VdotN_W, and records its own position, 3,
// as materialIndex.
TEST_F(MaterialTest, DefaultLibraryHasOneMaterialPerProgram) {
  MaterialLibrary::BuildProgramMaterials();
  const MaterialLibrary& library = MaterialLibrary::DefaultInstance();
  ASSERT_EQ(library.Count(), ShaderLibrary::Instance().Count());
  EXPECT_EQ(library.FindMaterial("VdotN_W"), 3);
  EXPECT_STREQ(library.MaterialAt(3)->programName, "VdotN_W");
  EXPECT_EQ(library.MaterialAt(3)->materialIndex, 3);
}

// A bound material holds a MaterialPool handle whose top byte is 246, and deleting the material
// makes that handle find nothing.
TEST_F(MaterialTest, MaterialPoolHandlesFollowTheMaterial) {
  Material* m = Bound("White");
  const uint32_t handle = m->poolHandle;
  EXPECT_EQ(handle >> 24, 246u);
  EXPECT_EQ(MaterialPool::Find(handle), m);
  delete m;
  EXPECT_EQ(MaterialPool::Find(handle), nullptr);
}

/*
 * Covers the shader blob format and the code that uses it: building and parsing blobs with header
 * checks, wrapping a blob's GLSL into a full source, and scanning pixel shader text for the
 * targets it writes. It also covers mapping vertex semantics to attribute locations, the compile
 * entry point with its profile checks and pluggable validator, and message boxes going to a
 * capture sink.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system/MessageBox.h"
#include "platform/video/ShaderBlob.h"
#include "platform/video/ShaderCompiler.h"

using namespace platform;

TEST(ShaderBlob, RoundTripsAndRejectsDamagedHeaders) {
  std::vector<uint8_t> blob = BuildShaderBlob(ShaderStage::kPixel, 3, "void main() {}");
  ShaderBlobView view{};
  ASSERT_TRUE(ParseShaderBlob(blob.data(), static_cast<uint32_t>(blob.size()), &view));
  EXPECT_EQ(view.stage, ShaderStage::kPixel);
  EXPECT_EQ(view.model, 3u);
  EXPECT_EQ(std::string(view.text, view.textSize), "void main() {}");

  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  // Each case overwrites one 4-byte field of a copy at its byte offset, using a value the parser
  // must reject.
  const Case cases[] = {
      {"magic", 0, 0x12345678}, {"version", 4, 2},           {"stage", 8, 2},
      {"text offset inside the header", 16, 8}, {"text past the end", 20, 1000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = blob;
    std::memcpy(bad.data() + c.offset, &c.value, 4);
    EXPECT_FALSE(ParseShaderBlob(bad.data(), static_cast<uint32_t>(bad.size()), &view)) << c.what;
  }
  // The header reaches at least byte 24 (the last case writes bytes 20 to 23), so a blob cut to 23
  // bytes is refused.
  EXPECT_FALSE(ParseShaderBlob(blob.data(), 23, &view));
  blob[30] = 0;
  EXPECT_FALSE(ParseShaderBlob(blob.data(), static_cast<uint32_t>(blob.size()), &view));
}

TEST(ShaderBlob, AssembledSourceWrapsTheShadersMain) {
  const std::vector<uint8_t> blob = BuildShaderBlob(ShaderStage::kVertex, 2, "void main() {}");
  ShaderBlobView view{};
  ASSERT_TRUE(ParseShaderBlob(blob.data(), static_cast<uint32_t>(blob.size()), &view));
  const std::string source = AssembleShaderSource(view, "// prelude\n", "  finish();\n");
  EXPECT_EQ(source.rfind("#version 330 core\n", 0), 0u);
  // Every source declares the register files: 256 float, 16 integer and 16 boolean registers.
  EXPECT_NE(source.find("vec4 c[256]; ivec4 i[16]; bool b[16];"), std::string::npos);
  EXPECT_NE(source.find("// prelude\n#define main vxShaderMain\n#line 1\nvoid main() {}\n"),
            std::string::npos);
  EXPECT_NE(source.find("vxShaderMain();\n  finish();\n}"), std::string::npos);
}

TEST(ShaderBlob, PixelShaderOutputsAreTheTargetsItsTextNames) {
  struct Case {
    const char* text;
    uint32_t outputs;
  };
  // Bit n of the mask stands for oCn, and bit 0 is always set. Names match only as whole words, so
  // noC1, oC1x and oC10 do not count. The text need not be valid GLSL, and oC4 is ignored. For
  // example, 0xD sets bits 0, 2 and 3.
  const Case cases[] = {
      {"void main() { oC0 = vec4(1.0); }", 0x1},
      {"void main() {}", 0x1},  // oC0 always counts
      {"void main() { oC0 = vec4(1.0); oC1 = vec4(0.0); }", 0x3},
      {"void main() { oC3 = vec4(0.0);\noC2 = oC3; }", 0xD},
      {"void main() { float noC1 = 1.0; float oC1x = 2.0; float oC10 = 3.0; }", 0x1},
      {"oC1", 0x3},
      {"void main() { oC4 = vec4(0.0); }", 0x1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> blob = BuildShaderBlob(ShaderStage::kPixel, 3, c.text);
    ShaderBlobView view{};
    ASSERT_TRUE(ParseShaderBlob(blob.data(), static_cast<uint32_t>(blob.size()), &view));
    EXPECT_EQ(PixelShaderOutputs(view), c.outputs) << c.text;
  }
  const std::vector<uint8_t> vertex =
      BuildShaderBlob(ShaderStage::kVertex, 3, "void main() { oC1 = vec4(0.0); }");
  ShaderBlobView view{};
  ASSERT_TRUE(ParseShaderBlob(vertex.data(), static_cast<uint32_t>(vertex.size()), &view));
  // A vertex blob yields 0 whatever its text names.
  EXPECT_EQ(PixelShaderOutputs(view), 0u);
}

TEST(ShaderBlob, AttributeLocationsFollowTheSemantic) {
  // Each semantic and usage index maps to a fixed location, and combinations without an input give
  // -1.
  EXPECT_EQ(AttribLocation(kDeclUsagePosition, 0), 0);
  EXPECT_EQ(AttribLocation(kDeclUsageColor, 1), 5);
  EXPECT_EQ(AttribLocation(kDeclUsageTexCoord, 1), 7);
  EXPECT_EQ(AttribLocation(kDeclUsageBlendIndices, 0), 2);
  EXPECT_EQ(AttribLocation(kDeclUsageColor, 2), -1);
  EXPECT_EQ(AttribLocation(4, 0), -1);  // point size has no input here
}

namespace {

class RefusingValidator : public ShaderValidator {
 public:
  // Records the text it was handed and always refuses it with a fixed log. This lets the test
  // check that CompileShader passes the source through and copies the log into the error buffer.
  bool ValidateShader(const ShaderBlobView& blob, std::string* log) override {
    seen.assign(blob.text, blob.textSize);
    *log = "0:1(1): error: syntax error";
    return false;
  }
  std::string seen;
};

}  // namespace

TEST(ShaderCompiler, CompilesForAProfileAndReportsErrorsInTheErrorBuffer) {
  const char source[] = "void main() { gl_Position = c[0]; }";
  ShaderBuffer* code = nullptr;
  ShaderBuffer* errors = nullptr;
  // The vs_2_0 profile yields a vertex-stage blob, and the error buffer stays null on success.
  ASSERT_EQ(CompileShader(source, sizeof source - 1, "main", "vs_2_0", &code, &errors), kD3dOk);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(errors, nullptr);
  ShaderBlobView view{};
  ASSERT_TRUE(ParseShaderBlob(code->Data(), code->Size(), &view));
  EXPECT_EQ(view.stage, ShaderStage::kVertex);
  code->Release();

  // An unknown profile fails with no code, and the error text names the profile. An entry point
  // other than main is refused too, even with no error buffer asked for.
  EXPECT_NE(CompileShader(source, sizeof source - 1, "main", "gs_4_0", &code, &errors), kD3dOk);
  EXPECT_EQ(code, nullptr);
  ASSERT_NE(errors, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(errors->Data())).find("gs_4_0"),
            std::string::npos);
  errors->Release();
  EXPECT_NE(CompileShader(source, sizeof source - 1, "VSMain", "vs_2_0", &code, nullptr), kD3dOk);

  RefusingValidator validator;
  // The validator stays installed only for this one compile and is removed again right after.
  SetShaderValidator(&validator);
  EXPECT_NE(CompileShader(source, sizeof source - 1, "main", "ps_2_0", &code, &errors), kD3dOk);
  SetShaderValidator(nullptr);
  EXPECT_EQ(validator.seen, source);
  ASSERT_NE(errors, nullptr);
  EXPECT_STREQ(static_cast<const char*>(errors->Data()), "0:1(1): error: syntax error");
  errors->Release();
}

TEST(MessageBox, GoesToTheSinkWithoutBlocking) {
  MessageBoxCapture capture;
  // With the capture in place, MessageBox returns kIdOk at once and records the title and text
  // instead of blocking.
  ASSERT_FALSE(InteractiveMessageBoxes());
  EXPECT_EQ(MessageBox(0, "text", "Title", kMbOk), kIdOk);
  ASSERT_EQ(capture.Boxes().size(), 1u);
  EXPECT_EQ(capture.Boxes()[0].title, "Title");
  EXPECT_EQ(capture.Boxes()[0].text, "text");
}

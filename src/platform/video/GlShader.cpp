/*
 * Builds each shader as a single-stage separable GL program from a compiled blob. The source gets
 * the stage's fixed-stage prelude and an epilogue that calls the prelude's position fix-up or
 * alpha test. Create checks the blob's stage, links the program, registers it with GlFixedStages,
 * ties the two register blocks to their binding points and points every sampler uniform sN at unit
 * N. Destruction deletes the program and bumps a counter that pipelines compare to spot reused
 * program names.
 */
#include "platform/video/GlShader.h"

#include <cstdio>

#include "platform/video/GlFixedStages.h"

namespace platform {

namespace {

constexpr char kVertexEpilogue[] = "  vxEmitPosition(gl_Position);\n";
constexpr char kPixelEpilogue[] = "  vxAlphaTest(oC0.a);\n";

std::string SourceOf(const ShaderBlobView& view) {
  const bool vertex = view.stage == ShaderStage::kVertex;
  return AssembleShaderSource(view,
                              vertex ? GlFixedStages::VertexPrelude()
                                     : GlFixedStages::FragmentPrelude(),
                              vertex ? kVertexEpilogue : kPixelEpilogue);
}

// A separable program of one stage; 0 with the messages in *log when it does not link.
GLuint MakeProgram(const ShaderBlobView& view, std::string* log) {
  const std::string source = SourceOf(view);
  const char* text = source.c_str();
  const GLenum type = view.stage == ShaderStage::kVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
  // glCreateShaderProgramv compiles and links in one call; compile errors end up in the program's
  // info log, and 0 means no program object was made.
  const GLuint program = glCreateShaderProgramv(type, 1, &text);
  if (program == 0) return 0;
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) return program;
  if (log != nullptr) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // At least one byte keeps data() writable when the driver reports no log. Assigning through
    // c_str() drops the terminating NUL.
    std::string messages(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(messages.size()), nullptr, messages.data());
    *log = messages.c_str();
  }
  glDeleteProgram(program);
  return 0;
}

// A program that declares no such block gets GL_INVALID_INDEX and is left alone.
void BindBlock(GLuint program, const char* name, GLuint binding) {
  const GLuint index = glGetUniformBlockIndex(program, name);
  if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, binding);
}

}  // namespace

GlShader::GlShader(GlObjectKind kind, GLuint program, uint32_t outputs)
    : GlObject(kind), program_(program), outputs_(outputs) {}

namespace {
uint64_t g_deletedShaders = 0;
}  // namespace

GlShader::~GlShader() {
  glDeleteProgram(program_);
  ++g_deletedShaders;
}

uint64_t GlShader::DeletedCount() { return g_deletedShaders; }

std::unique_ptr<GlShader> GlShader::Create(ShaderStage stage, const void* code, uint32_t size,
                                           std::string* log) {
  ShaderBlobView view;
  // A blob that parses but belongs to the other stage is refused as well.
  if (!ParseShaderBlob(code, size, &view) || view.stage != stage) {
    if (log != nullptr) *log = "not a compiled shader of this stage";
    return nullptr;
  }
  const GLuint program = MakeProgram(view, log);
  if (program == 0) return nullptr;
  GlFixedStages::BindProgram(program);
  BindBlock(program, kVertexRegisterBlock, kVertexRegisterBinding);
  BindBlock(program, kPixelRegisterBlock, kPixelRegisterBinding);
  // Sampler uniforms the shader does not use have location -1 and are skipped; glProgramUniform1i
  // sets the rest without making the program current.
  for (uint32_t unit = 0; unit < kSamplers; ++unit) {
    char name[8];
    std::snprintf(name, sizeof name, "s%u", unit);
    const GLint location = glGetUniformLocation(program, name);
    if (location >= 0) glProgramUniform1i(program, location, static_cast<GLint>(unit));
  }
  const GlObjectKind kind =
      stage == ShaderStage::kVertex ? GlObjectKind::kVertexShader : GlObjectKind::kPixelShader;
  return std::unique_ptr<GlShader>(new GlShader(kind, program, PixelShaderOutputs(view)));
}

// Links only to collect the messages; the program is deleted at once.
bool ValidateGlShader(const ShaderBlobView& blob, std::string* log) {
  const GLuint program = MakeProgram(blob, log);
  if (program == 0) return false;
  glDeleteProgram(program);
  return true;
}

}  // namespace platform

/*
 * Keeps the process-wide list of shader programs, each one built from a descriptor line that is
 * parsed against the global vertex and pixel shader tables. A program's index is its position at
 * the moment it is appended, so lookups by index and by name agree. Lines come either from the
 * built-in set or from a ".sds" image, whose offset table points at NUL-terminated lines. The
 * library owns its programs and deletes them in Clear, or in the destructor unless the program is
 * ending mid-run.
 */
#include "graphics/shader/ShaderLibrary.h"

#include <cstring>

#include "core/AsciiText.h"
#include "graphics/shader/BuiltinShaders.h"
#include "graphics/shader/ShaderTable.h"
#include "platform/system/ProgramEnding.h"

namespace {

// ".sds" layout: a 12-byte header nobody reads, the line count, the offset of the table of line
// offsets; every offset counts from the start of the file.
constexpr uint32_t kSdsCountOffset = 12;
// Both header words lie inside the first 20 bytes, so an image of at least kSdsHeaderSize bytes
// can always be read at these two offsets.
constexpr uint32_t kSdsTableOffset = 16;
constexpr uint32_t kSdsHeaderSize = 20;

// Little-endian, whatever the host order: bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

ShaderLibrary& ShaderLibrary::Instance() {
  static ShaderLibrary library;
  return library;
}

ShaderLibrary::ShaderLibrary() { programs_.Reserve(kBuiltinCount); }

ShaderLibrary::~ShaderLibrary() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Clear();
}

ShaderProgram* ShaderLibrary::At(int32_t index) const {
  if (index < 0 || index >= programs_.Count()) return nullptr;
  return static_cast<ShaderProgram*>(programs_.At(index));
}

Result ShaderLibrary::AddProgram(const char* line) {
  ProgramDescriptor descriptor;
  const Result parsed = ParseProgramDescriptor(line, VertexShaderTable::Instance(),
                                               PixelShaderTable::Instance(), &descriptor);
  if (parsed != kOk) return parsed;
  ShaderProgram* program = ShaderProgram::Create();
  if (program == nullptr) return kErrOutOfMemory;
  // Count() is read before Append, so the stored index equals the position the program ends up at.
  // The shader indices may be -1 when a name was not found.
  program->Set(descriptor.name, descriptor.masks, programs_.Count(), descriptor.vertexShader,
               descriptor.pixelShader);
  // The program is deleted when the append fails, so a failed add changes neither ownership nor
  // the count.
  if (!programs_.Append(program)) {
    delete program;
    return kErrOutOfMemory;
  }
  return kOk;
}

void ShaderLibrary::AddBuiltinPrograms() {
  for (int32_t i = 0; i < kBuiltinCount; ++i) AddProgram(BuiltinProgramLine(i));
}

Result ShaderLibrary::LoadTechniqueFile(const void* image, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(image);
  if (bytes == nullptr || size < kSdsHeaderSize) return kErrBadData;
  const uint32_t count = ReadU32(bytes + kSdsCountOffset);
  const uint32_t table = ReadU32(bytes + kSdsTableOffset);
  // The check is written as a division so that count * 4 cannot wrap. For example, with size 100
  // and table 92, (100 - 92) / 4 = 2 allows at most two offsets.
  if (table > size || count > (size - table) / 4) return kErrBadData;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = ReadU32(bytes + table + i * 4);
    if (offset >= size) return kErrBadData;
    char line[kDescriptorLineBuffer];
    uint32_t length = 0;
    // Copying stops at the line's NUL, at the end of the image, or at 511 characters, whichever
    // comes first. The buffer is therefore always terminated.
    while (length < sizeof line - 1 && offset + length < size && bytes[offset + length] != 0) {
      line[length] = static_cast<char>(bytes[offset + length]);
      ++length;
    }
    line[length] = '\0';
    const Result result = AddProgram(line);
    // Lines added before the failing one stay in the library.
    if (result != kOk) return result;
  }
  return kOk;
}

int32_t ShaderLibrary::FindProgram(const char* name) const {
  // A name longer than 32 characters can never match, because stored names hold at most 32.
  if (name == nullptr || std::strlen(name) > kProgramNameLength) return -1;
  const size_t length = std::strlen(name);
  for (int32_t i = 0; i < programs_.Count(); ++i) {
    const ShaderProgram* program = At(i);
    // strnlen is used because a stored name that uses all 32 characters has no terminator.
    if (strnlen(program->name, kProgramNameLength) == length &&
        AsciiEqualNoCaseN(program->name, name, length)) {
      return i;
    }
  }
  return -1;
}

void ShaderLibrary::Init() {
  Clear();
  programs_.Reserve(kBuiltinCount);
  // Init also resets a defaultProgram that a caller may have changed.
  defaultProgram = kDefaultProgram;
}

void ShaderLibrary::Clear() {
  for (int32_t i = 0; i < programs_.Count(); ++i) delete At(i);
  programs_.Clear();
  programs_.Reserve(1);
}

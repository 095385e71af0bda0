/*
 * Orders the filling and emptying of the vertex declaration table, the two shader tables and the
 * program library. A game load rebuilds each shader table from the built-ins first and its packs
 * after. It then parses the programs, so that descriptor names resolve against full tables. Each
 * file passes through one reused File object, and Keep remembers the first failing result while
 * loading goes on.
 */
#include "graphics/shader/ShaderSetup.h"

#include "graphics/shader/BuiltinShaders.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "io/File.h"
#include "io/FileStream.h"

namespace {

constexpr const char* kVertexPacks[] = {"Shader\\VsUserShader.emb", "Shader\\VsBgShader.emb"};
constexpr const char* kPixelPacks[] = {"Shader\\PsUserShader.emb", "Shader\\PsBgShader.emb"};
constexpr char kTechniqueFile[] = "Shader\\setting_technique.sds";

using LoadFunction = Result (*)(const void* data, uint32_t size);

// These are thin adapters that bind each singleton to the LoadFunction signature.
Result LoadVertexPack(const void* data, uint32_t size) {
  return VertexShaderTable::Instance().LoadPack(data, size);
}
Result LoadPixelPack(const void* data, uint32_t size) {
  return PixelShaderTable::Instance().LoadPack(data, size);
}
Result LoadTechniques(const void* data, uint32_t size) {
  return ShaderLibrary::Instance().LoadTechniqueFile(data, size);
}

// Reads one file through the shared File object and hands its bytes to load.
Result LoadFile(File& file, const char* path, LoadFunction load) {
  // When the file does not load, load is never called and the step reports kErrOpenFailure.
  if (file.LoadSync(path, kFileBufferHeap) == 0) return kErrOpenFailure;
  const Result result = load(file.GetData(), static_cast<uint32_t>(file.GetSize()));
  // Close runs whatever load returned, so the shared object is free for the next path.
  file.Close();
  return result;
}

// Only the first non-kOk result sticks. For kOk, kErrOpenFailure, kErrBadData the returned value
// is kErrOpenFailure.
void Keep(Result* first, Result result) {
  if (*first == kOk) *first = result;
}

}  // namespace

void LoadBuiltinShaderSet() {
  VertexDeclarationTable::Instance().CreateBuiltin();
  AddBuiltinVertexShaders(VertexShaderTable::Instance());
  AddBuiltinPixelShaders(PixelShaderTable::Instance());
  ShaderLibrary::Instance().AddBuiltinPrograms();
}

Result LoadGameShaderSet() {
  VertexDeclarationTable::Instance().CreateBuiltin();
  // Programs point at shader entries: the library goes before the tables it points into.
  ShaderLibrary::Instance().Clear();
  Result first = kOk;
  File file;
  VertexShaderTable& vertexShaders = VertexShaderTable::Instance();
  vertexShaders.Clear();
  AddBuiltinVertexShaders(vertexShaders);
  for (const char* pack : kVertexPacks) Keep(&first, LoadFile(file, pack, &LoadVertexPack));
  PixelShaderTable& pixelShaders = PixelShaderTable::Instance();
  pixelShaders.Clear();
  AddBuiltinPixelShaders(pixelShaders);
  for (const char* pack : kPixelPacks) Keep(&first, LoadFile(file, pack, &LoadPixelPack));
  // Programs come after both tables are refilled, since parsing turns shader names into indices at
  // that moment; a name not yet present would become -1.
  ShaderLibrary::Instance().AddBuiltinPrograms();
  Keep(&first, LoadFile(file, kTechniqueFile, &LoadTechniques));
  return first;
}

// The library is cleared before the shader tables it points into.
void ClearShaderSet() {
  VertexDeclarationTable::Instance().Clear();
  ShaderLibrary::Instance().Clear();
  VertexShaderTable::Instance().Clear();
  PixelShaderTable::Instance().Clear();
}

#pragma once
// The programs of the system in the order they were added: the 38 built-in descriptor lines,
// then the lines of "Shader\setting_technique.sds". Other parts find a program by name, bind it
// and read its parameter masks. Program 3 ("VdotN_W") is the default of meshes without a
// material.
#include <cstdint>

#include "core/PtrArray.h"
#include "core/Result.h"
#include "graphics/shader/ShaderProgram.h"

class ShaderLibrary {
 public:
  static constexpr int32_t kBuiltinCount = 38;
  static constexpr int32_t kDefaultProgram = 3;

  // Built on first use (empty, room for 38); its programs are deleted at program exit.
  static ShaderLibrary& Instance();

  ShaderLibrary();
  ~ShaderLibrary();
  ShaderLibrary(const ShaderLibrary&) = delete;
  ShaderLibrary& operator=(const ShaderLibrary&) = delete;

  // Parses the line against the global shader tables and appends the program; the parser's
  // code on failure (nothing added).
  Result AddProgram(const char* line);
  // The 38 built-in lines in order; a failing line is skipped.
  void AddBuiltinPrograms();
  // The lines of a ".sds" image in table order, each cut to 511 characters; stops at the first
  // failing line with its code (0x80000002 also for a table or line outside the image).
  Result LoadTechniqueFile(const void* image, uint32_t size);
  // Case-insensitive whole names, first match; -1 when absent.
  int32_t FindProgram(const char* name) const;
  // Deletes every program; the library keeps room for one.
  void Clear();
  // Empty with room for the 38 built-in programs, the default program 3.
  void Init();

  int32_t Count() const { return programs_.Count(); }
  // The program at an index, or null outside the library.
  ShaderProgram* At(int32_t index) const;
  int32_t defaultProgram = kDefaultProgram;

 private:
  PtrArray programs_;
};

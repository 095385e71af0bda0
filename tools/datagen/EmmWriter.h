#pragma once
// Writes "#EMM" material sets: a short header, the table of record offsets and one record per
// material with its program name and parameter records (shader parameters and render flags).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct MaterialParamSpec {
  std::string name;
  bool renderFlag = false;  // class 1 (render flag) instead of class 0 (shader parameter)
  bool integer = false;     // value type 1
  float value = 0.0f;       // stored as i32 when integer
};

struct MaterialSpec {
  std::string name;
  std::string program;
  std::vector<MaterialParamSpec> params;
};

Bytes WriteEmm(const std::vector<MaterialSpec>& materials);

// Parameter shorthands.
MaterialParamSpec FloatParam(const std::string& name, float value);
MaterialParamSpec FlagParam(const std::string& name, int32_t value);

}  // namespace datagen

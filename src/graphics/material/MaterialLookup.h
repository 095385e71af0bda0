#pragma once
// What a model instance asks of a material library when it binds its sub-parts' materials: the
// index of the material set named like the sub-part's material (compared without regard to case
// over 32 characters, first match), or -1. The material library implements it.
#include <cstdint>

class MaterialLookup {
 public:
  virtual int32_t FindMaterial(const char* name) const = 0;

 protected:
  ~MaterialLookup() = default;
};

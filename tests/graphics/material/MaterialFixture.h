#pragma once
// A recording render core with the built-in shaders and a few test programs whose parameter
// sections are chosen per test, and helpers that read a material's binders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/material/Material.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/material/MaterialSet.h"
#include "graphics/material/ShaderParamBinderPool.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/shader/BuiltinShaders.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"

class MaterialTest : public DeviceTest {
 protected:
  MaterialTest() {
    AddBuiltinVertexShaders(VertexShaderTable::Instance());
    AddBuiltinPixelShaders(PixelShaderTable::Instance());
    ShaderLibrary::Instance().AddBuiltinPrograms();
    core.shaderParams.writer = &Writer();
  }
  ~MaterialTest() override {
    MaterialLibrary::DefaultInstance().Release();
    ShaderLibrary::Instance().Clear();
    VertexShaderTable::Instance().Clear();
    PixelShaderTable::Instance().Clear();
  }
  // Adds a program over the White pair with the given sections ("/MtxP WVP ...").
  void AddProgram(const std::string& name, const std::string& sections) {
    const std::string line = name + "\tPosition_VS\tWhite_PS\t" + sections;
    ASSERT_EQ(ShaderLibrary::Instance().AddProgram(line.c_str()), kOk) << line;
  }
  // Binds a fresh material to a program; the caller deletes it.
  Material* Bound(const char* program) {
    Material* material = new Material;
    EXPECT_EQ(material->BindProgram("m", program, 0), kOk);
    return material;
  }
  // The commands the material's binders record, without the program binding.
  std::vector<std::string> Applied(const Material& material) {
    Recorded();
    material.binders.Apply(core);
    return Recorded();
  }
};

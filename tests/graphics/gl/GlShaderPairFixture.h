#pragma once
// GL device tests that draw with one vertex and pixel shader pair of their own, given as shader
// texts, over vertices that carry a position only.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/video/ShaderBlob.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"

class GlShaderPairTest : public GlGraphicsTest {
 protected:
  // Compiles the pair and declares positions of `positionType` (a vertex declaration type).
  void CreatePair(const char* vertexText, const char* pixelText, uint8_t positionType) {
    const std::vector<uint8_t> vs = platform::BuildShaderBlob(platform::ShaderStage::kVertex, 3, vertexText);
    const std::vector<uint8_t> ps = platform::BuildShaderBlob(platform::ShaderStage::kPixel, 3, pixelText);
    ASSERT_EQ(device_->CreateVertexShader(vs.data(), static_cast<uint32_t>(vs.size()), &vertex_),
              platform::kD3dOk) << Messages();
    ASSERT_EQ(device_->CreatePixelShader(ps.data(), static_cast<uint32_t>(ps.size()), &pixel_),
              platform::kD3dOk) << Messages();
    const platform::VertexElement elements[] = {
        {0, 0, positionType, platform::kDeclMethodDefault, platform::kDeclUsagePosition, 0},
        platform::kVertexElementEnd};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), platform::kD3dOk);
  }

  void TearDown() override {
    for (platform::ObjectId object : {vertex_, pixel_, declaration_}) {
      if (object != 0 && device_ != nullptr) device_->ReleaseObject(object);
    }
    GlGraphicsTest::TearDown();
  }

  platform::ObjectId vertex_ = 0;
  platform::ObjectId pixel_ = 0;
  platform::ObjectId declaration_ = 0;
};

#pragma once
// The 2D system on the recording device: a started sprite manager, a render core whose current
// context records, and layouts authored with the sample-data writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/2d/Layout.h"
#include "graphics/2d/LayoutData.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/DeviceFixture.h"
#include "tools/datagen/EmsWriter.h"

class SpriteTest : public DeviceTest {
 protected:
  SpriteTest() { SpriteManager::Instance().Start(nullptr); }
  ~SpriteTest() override { SpriteManager::Instance().Stop(); }

  // Binds the writer's data; the bytes stay with the fixture.
  const LayoutData* Bind(datagen::EmsWriter& writer) {
    bytes_.push_back(writer.Build());
    datas_.push_back(std::make_unique<LayoutData>());
    EXPECT_EQ(datas_.back()->Bind(bytes_.back().data(), static_cast<uint32_t>(bytes_.back().size())), kOk);
    return datas_.back().get();
  }

  SpriteManager& Manager() { return SpriteManager::Instance(); }

  static datagen::EmsSpriteDesc Quad(const char* name, float size = 10.0f) {
    datagen::EmsSpriteDesc sprite;
    sprite.name = name;
    sprite.length = 60;
    sprite.rect = {-size, -size, size, size};
    return sprite;
  }

  std::vector<datagen::Bytes> bytes_;
  std::vector<std::unique_ptr<LayoutData>> datas_;
};

#pragma once
// The operator's test menu as the arcade system runs it: drawn with the system text into the
// arcade system's command list, playing through the sound layer, connecting through the
// network-service adapter.
#include <cstdint>

#include "arcade/TestMenuHolder.h"
#include "arcade/test/TestMenu.h"

class ArcadeTestMenu final : public TestMenuHolder {
 public:
  static ArcadeTestMenu& Instance();

  void Start(ConfigRecord& config) override;
  int32_t Update() override;
  void Delete() override;
  int32_t HasMenu() const override { return menu_ != nullptr ? 1 : 0; }

  TestMenu* Menu() const { return menu_; }

 private:
  ArcadeTestMenu() = default;

  TestMenu* menu_ = nullptr;
};

// The screen of the system text.
TestScreen& SystemTextScreen();

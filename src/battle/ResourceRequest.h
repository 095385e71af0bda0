#pragma once
// A request for battle data, sent by the setup builder while the players are still choosing and
// answered by the resource modules (characters, stage, effects, HUD, sound banks).
#include <cstdint>

struct BattleSetup;

enum ResourceRequestKind : int32_t {
  kRequestCommon = 0,
  kRequestCharacter = 1,
  kRequestStage = 2,
  kRequestWholeSetup = 3,
};

struct ResourceRequest {
  // Word 0 is the kind; words 1..12 its parameters. A fresh request holds the reset values of the
  // setup's first twelve common words, which the kind's own parameters then overwrite.
  int32_t words[13];
  // The whole-setup request carries the setup itself (a pointer does not fit a word here).
  const BattleSetup* setup = nullptr;

  explicit ResourceRequest(int32_t kind);
  int32_t Kind() const { return words[0]; }
};

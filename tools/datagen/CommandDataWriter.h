#pragma once
// Writes a character's command block: charge definitions, commands of input elements, moves and
// move lists, laid out header first and addressed by index as the game's reader expects.
#include <cstdint>
#include <vector>

#include "battle/chara/CommandData.h"
#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct CommandDataSpec {
  std::vector<ChargeDef> charges;
  std::vector<CommandRecord> commands;
  std::vector<MoveRecord> moves;
  std::vector<std::vector<uint16_t>> lists;
};

Bytes WriteCommandData(const CommandDataSpec& spec);

// Element helpers for specs.
CommandElement InputElement(uint16_t window, uint16_t mask, uint16_t exclusion, uint16_t mode);
CommandElement ChargeElement(uint16_t charge);
CommandRecord MakeCommand(const std::vector<CommandElement>& elements);

}  // namespace datagen

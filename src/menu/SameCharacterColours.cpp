/*
 * Compares both sides' character, costume and colour in the builder and, when all three match,
 * gives one side another colour. Which side changes depends on the kind of the side opposite
 * context.localSide.
 */
#include "menu/SameCharacterColours.h"

#include "battle/BattleSetupBuilder.h"
#include "scene/GameContext.h"

namespace {

constexpr int32_t kHumanHere = 0;
constexpr int32_t kHumanPeer = 1;
constexpr int32_t kComputer = 2;
constexpr int kSideWord = 3;  // the fourth flow word

// The side's record plays its alternative colour: the two colour bytes change places.
int32_t SwapRecordColours(GameContext& context, int32_t side) {
  PlayerSetup& record = context.players[side];
  const int8_t colour = record.colour;
  record.colour = record.alternativeColour;
  record.alternativeColour = colour;
  return record.colour;
}

}  // namespace

void ResolveSameCharacterColours(GameContext& context, const int32_t* flowWords) {
  BattleSetupBuilder* builder = context.battleSetup;
  if (builder == nullptr) return;
  if (builder->GetCharacterId(1) != builder->GetCharacterId(0) ||
      builder->GetCostume(1) != builder->GetCostume(0) ||
      builder->GetColour(1) != builder->GetColour(0)) {
    return;
  }
  const int32_t other = context.localSide == 0 ? 1 : 0;
  const int32_t kind = builder->GetPlayerKind(other);
  int32_t side = 0;
  // With a kind outside the three, side 0 is set to colour 1 as it stands.
  int32_t colour = 1;
  if (kind == kHumanHere) {
    // A human on this cabinet: side 0's record takes its alternative colour.
    colour = SwapRecordColours(context, side);
  } else if (kind == kHumanPeer) {
    // A null flowWords array picks side 0.
    side = flowWords != nullptr && flowWords[kSideWord] == 1 ? 1 : 0;
    colour = SwapRecordColours(context, side);
  } else if (kind == kComputer) {
    side = other;
    // Colour 0 becomes 1, any other colour becomes 0; for example, both sides in colour 3 puts the
    // computer in colour 0.
    colour = builder->GetColour(other) == 0 ? 1 : 0;
  }
  // The flag is read before SetColour withdraws the request, so the side's character is requested
  // again afterwards.
  const bool requested = builder->IsCharacterRequested(side) != 0;
  builder->SetColour(side, colour);  // withdraws an outstanding request
  if (requested) builder->RequestCharacter(side);
}
